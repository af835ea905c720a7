#include "util/Thread.h"

#include <atomic>
#include <pthread.h>

namespace Util {
namespace {
std::atomic<int> s_nextId{1};
} // namespace

void* ThreadProc(void* object)
{
    auto* thread = static_cast<Thread*>(object);
    thread->state(Thread::Running);
    thread->run();
    thread->state(Thread::Finished);
    return nullptr; // the exit code is 0 whatever run returned
}

Thread::Thread(const Thread& other)
    : handle_(other.handle_), id_(other.id_), state_(other.state_.load())
{
}

Thread& Thread::operator=(const Thread& other)
{
    handle_ = other.handle_;
    id_ = other.id_;
    state_.store(other.state_.load());
    return *this;
}

void Thread::start()
{
    // Marked before the new thread exists, so its Running can never be overwritten.
    state(Started);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &ThreadProc, this) != 0) {
        handle_ = nullptr;
        id_ = 0;
        return;
    }
    handle_ = reinterpret_cast<void*>(thread);
    id_ = s_nextId++;
}

void Thread::stop()
{
    if (handle_) {
        const auto thread = reinterpret_cast<pthread_t>(handle_);
        if (pthread_equal(thread, pthread_self())) {
            pthread_detach(thread);
        } else {
            if (state() != Finished)
                pthread_cancel(thread);
            pthread_join(thread, nullptr);
        }
    }
    delete this;
}

} // namespace Util
