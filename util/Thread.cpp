#include "util/Thread.h"

#include <atomic>
#include <pthread.h>

namespace Util {
namespace {
std::atomic<int> s_nextId{1};
// The object whose thread is ending through its own stop(); deleted once run() has unwound.
thread_local Thread* t_stoppedSelf = nullptr;
} // namespace

void* ThreadProc(void* object)
{
    auto* thread = static_cast<Thread*>(object);
    // Runs only while a self-stopped thread unwinds: run()'s frames are gone by then.
    struct SelfStop {
        Thread* thread;
        ~SelfStop()
        {
            if (t_stoppedSelf == thread)
                delete thread;
        }
    } selfStop{thread};
    thread->launched_.wait(false);
    thread->state(Thread::Running);
    thread->run();
    thread->state(Thread::Finished);
    return nullptr; // the exit code is 0 whatever run returned
}

Thread::Thread(const Thread& other) : handle_(other.handle_), id_(other.id_), state_(other.state_.load())
{}

Thread& Thread::operator=(const Thread& other)
{
    handle_ = other.handle_;
    id_ = other.id_;
    state_.store(other.state_.load());
    return *this;
}

void Thread::start()
{
    // Marked before the new thread exists, so its Running can never be overwritten; the id is
    // set before too, so run() sees it.
    state(Started);
    id_ = s_nextId++;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &ThreadProc, this) != 0) {
        handle_ = nullptr;
        id_ = 0;
        return;
    }
    handle_ = reinterpret_cast<void*>(thread);
    launched_.store(true);
    launched_.notify_one();
}

void Thread::stop()
{
    if (handle_) {
        const auto thread = reinterpret_cast<pthread_t>(handle_);
        if (pthread_equal(thread, pthread_self())) {
            // A thread cannot join itself: it ends here, and its routine deletes the object on the
            // way out, so nothing writes to the object after it is gone.
            pthread_detach(thread);
            t_stoppedSelf = this;
            pthread_exit(nullptr);
        }
        if (state() != Finished)
            pthread_cancel(thread);
        pthread_join(thread, nullptr);
    }
    delete this;
}

} // namespace Util
