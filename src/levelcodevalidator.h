#ifndef LEVELCODEVALIDATOR_H
#define LEVELCODEVALIDATOR_H

#include <QValidator>

// A level code is one word: the game reads the first word of its line, the entry the last one.
// Blanks and line breaks, typed or pasted, are left out, so that the code stored, the code the
// entry shows next time and the code the game reads are the same. A code longer than
// maxCodeLength is refused whole, never cut: the entry keeps what it held, and tooLong() is
// emitted so that the player can be told.
class LevelCodeValidator : public QValidator
{
    Q_OBJECT

public:
    explicit LevelCodeValidator(QObject *parent = nullptr);

    State validate(QString &input, int &position) const override;

signals:
    void tooLong() const;
};

#endif // LEVELCODEVALIDATOR_H
