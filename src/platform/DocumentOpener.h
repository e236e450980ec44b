#pragma once

#include <string>

namespace tessel {

// Opens a document with the desktop's program for its type and does not wait for it. Returns
// false when the file is not there, when the desktop's own list of programs (xdg-mime) names
// none for the document's type, or when no program could be started: a started opener alone is
// no proof that a viewer exists. GUI thread only.
bool OpenDocument(const std::string& path);

}  // namespace tessel
