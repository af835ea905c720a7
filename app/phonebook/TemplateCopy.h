#pragma once

#include <string>

// Copies a template file over `to`, replacing what is there. The copy is writable by its owner
// even when the template is not, as in a read-only installation. False when nothing was copied.
bool CopyTemplate(const std::wstring& from, const std::wstring& to);
