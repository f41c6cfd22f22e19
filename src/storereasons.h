#ifndef STOREREASONS_H
#define STOREREASONS_H

#include "storeerror.h"

#include <QCoreApplication>
#include <QString>

// One row for each reason: the store mode's exit status (documented for scripts: each keeps its
// number), the player's words, and a short name for tools. StoreError::None, the file holding
// the code, has status 0 and no words.
struct StoreReason
{
    int exitStatus;
    const char *name;
    QString words;

    Q_DECLARE_TR_FUNCTIONS(StoreReason)
};

StoreReason storeReason(StoreError error);

// The reason that has the exit status; StoreError::Other for a status that none has.
StoreError storeReasonOf(int exitStatus);

#endif // STOREREASONS_H
