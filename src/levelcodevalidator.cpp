/*
 * Joins the typed text into one word, keeps the cursor at its place in it, and lets isLevelCode()
 * decide.
 */
#include "levelcodevalidator.h"

#include "levelcodefile.h"

LevelCodeValidator::LevelCodeValidator(QObject *parent)
    : QValidator(parent)
{ }

QValidator::State LevelCodeValidator::validate(QString &input, int &position) const
{
    // Blanks are counted against the unmoved cursor: "a b" at 2 gives 1.
    const int cursor = position;
    QString word;
    word.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        if (!input.at(i).isSpace())
            word += input.at(i);
        else if (i < cursor)
            --position;
    }
    if (!isLevelCode(word)) {
        emit tooLong();
        return Invalid;
    }
    input = word;
    return Acceptable;
}
