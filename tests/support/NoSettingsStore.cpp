// Linked into every test that does not test the settings store itself: the program's windows
// then read and write no store, so each window of a test starts on the defaults.
#include "project/SettingsStore.h"

namespace {
const bool noStore = [] {
    vx::settings::ReplaceProgramStoreFile(QString());
    return true;
}();
} // namespace
