#include "storereasons.h"

#include <QCoreApplication>

namespace {

QString words(const char *text)
{
    return QCoreApplication::translate("StoreReason", text);
}

} // namespace

// A reason without a row here is a warning, and so a failed build with warnings as errors.
StoreReason storeReason(FileError error)
{
    switch (error) {
    case FileError::None:
        return { 2, "no level-code line",
            words("The file has no level-code line to hold the code.") };
    case FileError::NotFound:
        return { 3, "not found", words("There is no such file.") };
    case FileError::NotRegular:
        return { 4, "not regular", words("It is not a regular file.") };
    case FileError::UnsafeLink:
        return { 5, "unsafe link",
            words("It is a link that another account put in a shared folder.") };
    case FileError::Link:
        return { 6, "link",
            words("It is a link, which is not followed with an administrator's rights.") };
    case FileError::OtherNames:
        return { 7, "other names",
            words("The file has other names too (hard links), and is not changed with an "
                  "administrator's rights.") };
    case FileError::TooLarge:
        return { 8, "too large",
            words("The file is, or would become, too large to be a level-code file.") };
    case FileError::PermissionDenied:
        return { 9, "permission denied",
            words("You are not allowed to change the file (permission denied).") };
    case FileError::ReadOnly:
        return { 10, "read-only", words("The file or its disk is read-only.") };
    case FileError::NoRoom:
        return { 11, "no room", words("The disk is full.") };
    case FileError::SizeLimit:
        return { 12, "size limit", words("The file would be larger than this program may write.") };
    case FileError::InUse:
        return { 13, "in use", words("The file is in use by another program.") };
    case FileError::KeptChanging:
        return { 14, "kept changing",
            words("Another program kept changing the file while it was being saved.") };
    case FileError::Other:
        return { 15, "other", words("The file could not be written.") };
    case FileError::CannotHoldCode:
        return { 16, "cannot hold code",
            words("The file's text encoding cannot hold every character of the level code.") };
    case FileError::Abandoned:
        // The player closed the window during the wait: nobody is told.
        return { 15, "abandoned", words("The file could not be written.") };
    }
    return { 15, "other", words("The file could not be written.") };
}

FileError storeReasonOf(int exitStatus)
{
    for (int value = 0; value <= int(FileError::Other); ++value) {
        const auto error = FileError(value);
        if (error != FileError::Abandoned && storeReason(error).exitStatus == exitStatus)
            return error;
    }
    return FileError::Other;
}
