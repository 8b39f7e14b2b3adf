#pragma once

#include <QString>

// Disk faults a test can put on a file or folder of its own.
namespace filefaults {

// Makes `path` (a file or a folder) unwritable for this process, or writable again: by its mode
// for an ordinary user; for root, whom modes do not stop, by the immutable attribute. False when
// neither works here (the test should skip).
bool makeUnwritable(const QString& path, bool unwritable);

}   // namespace filefaults
