/*
 * Implements Object and Array as thin wrappers over a std::vector. Object keeps at most one member
 * per name in two ways. Find does a linear search, and Insert and the non-const operator[] call it
 * before they append. The vector constructor instead merges repeats in one pass, and runs
 * HasRepeatedName first to skip that work when there are none. Array adds a bounds check to
 * indexing, and the non-const lookups reuse the const ones.
 */
#include "json/Elements.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace json {

namespace {

// Up to this many members the names are compared pairwise; above it through a hash, so that a
// text with many members costs no quadratic time.
constexpr std::size_t kPairwiseNames = 16;

// True when any name occurs twice; an empty or one-member list gives false. In the hash path
// insert returns .second false for a name already seen, so the names a, b, a stop at the third
// member.
bool HasRepeatedName(const std::vector<Object::Member>& members)
{
    if (members.size() <= kPairwiseNames) {
        for (auto member = members.begin(); member != members.end(); ++member) {
            if (std::any_of(members.begin(), member,
                            [&member](const Object::Member& before) { return before.name == member->name; }))
                return true;
        }
        return false;
    }
    std::unordered_set<std::string_view> names;
    names.reserve(members.size());
    return std::any_of(members.begin(), members.end(),
                       [&names](const Object::Member& member) { return !names.insert(member.name).second; });
}

} // namespace

Object::Object(std::vector<Member> members)
{
    // Without repeats the whole vector is taken over as it is, with no per-member work.
    if (!HasRepeatedName(members)) {
        members_ = std::move(members);
        return;
    }
    // The views stay valid because members_ never reallocates.
    members_.reserve(members.size());
    // Keys are views of the name stored inside members_, not of member.name, which is left
    // moved-from after the push_back below.
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(members.size());
    for (Member& member : members) {
        // A repeat replaces the earlier element and keeps its slot: {a:1, b:2, a:3} becomes [a:3,
        // b:2].
        if (auto known = positions.find(member.name); known != positions.end()) {
            members_[known->second].element = std::move(member.element);
            continue;
        }
        members_.push_back(std::move(member));
        positions.emplace(members_.back().name, members_.size() - 1);
    }
}

// An initializer_list gives only const access, so its members are copied into a vector and merged
// as above.
Object::Object(std::initializer_list<Member> members) : Object(std::vector<Member>(members))
{}

Object::iterator Object::Find(std::string_view name)
{
    return std::find_if(members_.begin(), members_.end(), [name](const Member& member) { return member.name == name; });
}

Object::const_iterator Object::Find(std::string_view name) const
{
    return std::find_if(members_.begin(), members_.end(), [name](const Member& member) { return member.name == name; });
}

Object::iterator Object::Insert(Member member)
{
    // A name already present keeps its position and takes only the new element; the returned
    // iterator points at that existing member.
    if (auto known = Find(member.name); known != members_.end()) {
        known->element = std::move(member.element);
        return known;
    }
    members_.push_back(std::move(member));
    return members_.end() - 1;
}

Object::iterator Object::Erase(const_iterator where)
{
    return members_.erase(where);
}

UnknownElement& Object::operator[](std::string_view name)
{
    if (auto known = Find(name); known != members_.end())
        return known->element;
    // Even a caller that only reads through the returned reference adds the name with a Null
    // element.
    members_.push_back(Member{std::string(name), Null()});
    return members_.back().element;
}

const UnknownElement& Object::operator[](std::string_view name) const
{
    if (auto known = Find(name); known != members_.end())
        return known->element;
    throw Exception("Object member not found: " + std::string(name));
}

bool operator==(const Object& left, const Object& right)
{
    // Compares members in sequence, so order matters: {a:1, b:2} and {b:2, a:1} are unequal.
    return left.members_ == right.members_;
}

Array::Array(std::vector<UnknownElement> elements) : elements_(std::move(elements))
{}

Array::iterator Array::Insert(UnknownElement element)
{
    elements_.push_back(std::move(element));
    return elements_.end() - 1;
}

Array::iterator Array::Insert(UnknownElement element, const_iterator where)
{
    return elements_.insert(where, std::move(element));
}

void Array::push_back(UnknownElement element)
{
    elements_.push_back(std::move(element));
}

Array::iterator Array::Erase(const_iterator where)
{
    return elements_.erase(where);
}

UnknownElement& Array::operator[](std::size_t index)
{
    // Goes through the const form for its bounds check; casting the const away is allowed because
    // *this itself is not const.
    return const_cast<UnknownElement&>(std::as_const(*this)[index]);
}

const UnknownElement& Array::operator[](std::size_t index) const
{
    if (index >= elements_.size())
        throw Exception("Array index out of range: " + std::to_string(index));
    return elements_[index];
}

bool operator==(const Array& left, const Array& right)
{
    return left.elements_ == right.elements_;
}

} // namespace json
