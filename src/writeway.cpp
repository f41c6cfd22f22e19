#include "writeway.h"

WriteChoice chooseWriteWay(const WriteFacts &facts)
{
    const bool onlyInPlace = !facts.folderTakesNewFile || facts.mountedOnFile
        || !facts.ownerCanBeGiven || facts.keepsMoreThanData || facts.unixModeAside
        || facts.newFileRefused;
    if (!onlyInPlace)
        return { WriteWay::Replace, StoreError::None };
    // Where only the folder stands in the way, letting the launcher add files to it helps too.
    const bool onlyTheFolder = !facts.folderTakesNewFile && !facts.mountedOnFile
        && facts.ownerCanBeGiven && !facts.keepsMoreThanData && !facts.unixModeAside
        && !facts.newFileRefused;
    if (facts.otherNames) {
        return { WriteWay::Refuse,
            onlyTheFolder ? StoreError::OtherNamesInPlace : StoreError::OtherNamesNotReplaceable };
    }
    return { WriteWay::InPlace, StoreError::None };
}
