#include "writeway.h"

WriteChoice chooseWriteWay(const WriteFacts &facts)
{
    const bool onlyInPlace = !facts.folderTakesNewFile || facts.mountedOnFile
        || !facts.ownerCanBeGiven || facts.keepsMoreThanData || facts.unixModeAside
        || facts.newFileRefused;
    if (!onlyInPlace)
        return { WriteWay::Replace, StoreError::None };
    if (facts.otherNames)
        return { WriteWay::Refuse, StoreError::OtherNamesInPlace };
    return { WriteWay::InPlace, StoreError::None };
}
