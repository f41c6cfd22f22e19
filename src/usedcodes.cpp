#include "usedcodes.h"

#include "levelcodefile.h"

namespace {

// Only codes the entry could have taken, and short enough to keep.
bool keeps(const QString &code)
{
    return !code.isEmpty() && code.size() <= UsedCodes::maxLength && isLevelCode(code);
}

} // namespace

QStringList UsedCodes::read()
{
    const QVariant value = readUsedCodesSetting();
    // QSettings gives a list of one as a text.
    QStringList stored;
    if (value.userType() == QMetaType::QStringList)
        stored = value.toStringList();
    else if (value.userType() == QMetaType::QString)
        stored = QStringList { value.toString() };
    QStringList codes;
    for (const QString &code : qAsConst(stored)) {
        if (codes.size() == maxCount)
            break;
        if (keeps(code) && !codes.contains(code))
            codes << code;
    }
    return codes;
}

void UsedCodes::remember(const QString &code)
{
    if (!keeps(code))
        return;
    QStringList codes = read();
    codes.removeAll(code);
    codes.prepend(code);
    writeUsedCodesSetting(codes.mid(0, maxCount));
}

void UsedCodes::forget()
{
    writeUsedCodesSetting(QStringList());
}
