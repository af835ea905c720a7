#pragma once

#include <string>

// Only one copy of the program runs per user: the first takes an exclusive lock on the file
// "Kestrine" in the user's runtime folder and holds it until the process ends.
namespace SingleInstance {

// "Kestrine" in the user's runtime folder (Util::GetRuntimeFolder, made when missing); empty
// when no safe folder exists.
std::string LockFilePath();

// True when this process now holds the lock. False when another process holds it or the lock
// file cannot be made.
bool TakeLock();

} // namespace SingleInstance
