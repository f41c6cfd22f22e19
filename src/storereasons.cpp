#include "storereasons.h"

// A reason without a row here is a warning, and so a failed build with warnings as errors.
StoreReason storeReason(StoreError error)
{
    switch (error) {
    case StoreError::None:
        return { 0, "none", QString() };
    case StoreError::NoLevelCodeLine:
        return { 2, "no level-code line",
            StoreReason::tr("The file has no level-code line to hold the code.") };
    case StoreError::NotFound:
        return { 3, "not found", StoreReason::tr("There is no such file.") };
    case StoreError::NotRegular:
        return { 4, "not regular", StoreReason::tr("It is not a regular file.") };
    case StoreError::UnsafeLink:
        return { 5, "unsafe link",
            StoreReason::tr("It is a link that another account put in a shared folder.") };
    case StoreError::Link:
        return { 6, "link",
            StoreReason::tr(
                "It is a link, which is not followed with an administrator's rights.") };
    case StoreError::OtherNames:
        return { 7, "other names",
            StoreReason::tr("The file has other names too (hard links), and is not changed with an "
                            "administrator's rights.") };
    case StoreError::OtherNamesInPlace:
        return { 18, "other names in place",
            StoreReason::tr(
                "The file has other names too (hard links), and can only be overwritten here, "
                "not replaced: that would change every name. The launcher may not add a file to "
                "the game's folder: let it, or give the file one name only.") };
    case StoreError::OtherNamesNotReplaceable:
        return { 19, "other names not replaceable",
            StoreReason::tr(
                "The file has other names too (hard links), and can only be overwritten here, "
                "not replaced: that would change every name. A new file could not keep the "
                "file's owner, group or attributes: give the file one name only.") };
    case StoreError::TooLarge:
        return { 8, "too large",
            StoreReason::tr("The file is, or would become, too large to be a level-code file.") };
    case StoreError::PermissionDenied:
        return { 9, "permission denied",
            StoreReason::tr("You are not allowed to change the file (permission denied).") };
    case StoreError::ReadOnly:
        return { 10, "read-only", StoreReason::tr("The file or its disk is read-only.") };
    case StoreError::NoRoom:
        return { 11, "no room", StoreReason::tr("The disk is full.") };
    case StoreError::SizeLimit:
        return { 12, "size limit",
            StoreReason::tr("The file would be larger than this program may write.") };
    case StoreError::InUse:
        return { 13, "in use", StoreReason::tr("The file is in use by another program.") };
    case StoreError::KeptChanging:
        return { 14, "kept changing",
            StoreReason::tr("Another program kept changing the file while it was being saved.") };
    case StoreError::Other:
    case StoreError::Count:
        return { 15, "other", StoreReason::tr("The file could not be written.") };
    case StoreError::CannotHoldCode:
        return { 16, "cannot hold code",
            StoreReason::tr("The file's text encoding cannot hold the level code as typed.") };
    case StoreError::Abandoned:
        // The player closed the window during the wait: nobody is told.
        return { 15, "abandoned", StoreReason::tr("The file could not be written.") };
    }
    return { 15, "other", StoreReason::tr("The file could not be written.") };
}

StoreError storeReasonOf(int exitStatus)
{
    // The cast needs enumerators that run from 0 without gaps up to Count. Status 0 matches None
    // at the first step.
    for (int value = 0; value < int(StoreError::Count); ++value) {
        const auto error = StoreError(value);
        // Abandoned has status 15 as Other does, and comes before it in the enum: without this
        // test, 15 would be read as a wait the player ended.
        if (error != StoreError::Abandoned && storeReason(error).exitStatus == exitStatus)
            return error;
    }
    return StoreError::Other;
}
