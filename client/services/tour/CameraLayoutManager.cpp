// The decoder window layouts: with no document to write, a save is refused as bad input.

#include "client/services/tour/CameraLayoutManager.h"

#include "common/xml/XmlDocument.h"

CXmlCameraLayoutManager::CXmlCameraLayoutManager() = default;
CXmlCameraLayoutManager::~CXmlCameraLayoutManager() = default;

int CXmlCameraLayoutManager::saveToFile() {
    // No layout document exists, so no path is ever set.
    return xmldoc::kBadInput;
}
