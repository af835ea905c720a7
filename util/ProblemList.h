#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace Util {

// The one-line problems a long operation collects for the list it shows at its end. Only the
// first kKept are kept; the rest are counted, and the list ends by saying how many there were.
class ProblemList {
public:
    // Nobody reads a list of thousands of lines, and a hostile file can make millions of them:
    // a hundred say what went wrong, the count says how much.
    static constexpr std::size_t kKept = 100;

    ProblemList() = default;
    // What an operation collected as a plain list: its first kKept lines.
    ProblemList(const std::vector<std::wstring>& problems);
    ProblemList(std::initializer_list<std::wstring> problems);

    void Add(std::wstring problem);
    // Builds the line only when it is kept, so a million problems make no million strings.
    template <std::invocable Describe>
    void Add(Describe&& describe)
    {
        if (kept_.size() < kKept)
            kept_.push_back(describe());
        else
            ++notKept_;
    }
    void Add(const ProblemList& more);

    bool Empty() const { return kept_.empty(); }
    // Every problem, kept or counted.
    std::size_t Count() const { return kept_.size() + notKept_; }
    const std::vector<std::wstring>& Kept() const { return kept_; }
    std::size_t NotKept() const { return notKept_; }

private:
    std::vector<std::wstring> kept_;
    std::size_t notKept_ = 0;
};

} // namespace Util
