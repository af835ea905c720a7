#pragma once

#include <atomic>

namespace Util {

// Base of every worker thread. Objects are made with new: stop() ends the thread when it has
// not finished and deletes the object, so a derived destructor must never call stop().
class Thread {
public:
    enum Status : int { Created = 0, Started = 1, Running = 2, Finished = 4 };

    Thread() = default;
    Thread(const Thread& other);
    Thread& operator=(const Thread& other);
    virtual ~Thread() = default;

    void start();
    void stop();

    Status state() const { return state_.load(); }
    void state(Status value) { state_.store(value); }
    int id() const { return id_; }
    void id(int value) { id_ = value; }
    void* handle() const { return handle_; }
    void handle(void* value) { handle_ = value; }

    // The thread's body; the base does nothing.
    virtual int run() { return 0; }

private:
    friend void* ThreadProc(void* object);

    void* handle_ = nullptr;
    int id_ = 0;
    std::atomic<Status> state_{Created};
    // Set once start() has stored the handle: the new thread waits for it before run(), so a
    // run() that stops its own thread finds the handle, and start() never writes to an object
    // that thread has already deleted.
    std::atomic<bool> launched_{false};
};

} // namespace Util
