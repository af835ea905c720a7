#pragma once

// The application: one instance per user, the main window run modally, and the end of the
// program when it closes.
class CKestrineApp {
public:
    // Always false: the program ends when it returns. A second start returns at once,
    // without a window or a word.
    bool InitInstance();
};
