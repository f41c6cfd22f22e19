/*
 * Both functions ignore their argument and return a fixed answer.
 */
#include "virtualstore.h"

QString virtualStoreFolder(const QString &)
{
    return QString();
}

ReadsVirtualStore readsVirtualStore(const QString &)
{
    return ReadsVirtualStore::Unknown;
}
