#pragma once

// Puts Qt's own Chinese texts in place of its English ones (the file and folder pickers, the
// standard buttons), so the whole program speaks one language. Needs the application object;
// true when Qt's catalogue was found and installed. Without it Qt's texts stay English.
bool LoadQtTranslations();
