// How the user lets this program read the recorder's database, where the system refused it.
#pragma once

namespace vantorel {

// One sentence for the message of a refused read: where to allow the read on this platform,
// ending in a full stop. A static text.
const char* accessRefusedHint();

}  // namespace vantorel
