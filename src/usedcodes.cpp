#include "usedcodes.h"

#include "levelcodefile.h"

namespace {

// Only codes the entry could have taken, and short enough to keep.
bool keeps(const QString &code)
{
    return !code.isEmpty() && code.size() <= UsedCodes::maxLength && isLevelCode(code);
}

// The codes in the value as the settings hold it, as they are kept.
QStringList codesIn(const QVariant &value)
{
    // QSettings gives a list of one as a text.
    QStringList stored;
    if (value.userType() == QMetaType::QStringList)
        stored = value.toStringList();
    else if (value.userType() == QMetaType::QString)
        stored = QStringList { value.toString() };
    QStringList codes;
    for (const QString &code : qAsConst(stored)) {
        if (codes.size() == UsedCodes::maxCount)
            break;
        if (keeps(code) && !codes.contains(code))
            codes << code;
    }
    return codes;
}

} // namespace

QStringList UsedCodes::read()
{
    return codesIn(readUsedCodesSetting());
}

void UsedCodes::remember(const QString &code)
{
    if (!keeps(code))
        return;
    changeUsedCodesSetting([&code](const QVariant &stored) {
        QStringList codes = codesIn(stored);
        codes.removeAll(code);
        codes.prepend(code);
        return codes.mid(0, maxCount);
    });
}

void UsedCodes::forget()
{
    changeUsedCodesSetting([](const QVariant &) { return QStringList(); });
}
