/*
 * Keeps a tree of resources in which each node owns its children through shared pointers and
 * points back to its parent with a plain pointer. AppendChild sets that pointer and the destructor
 * clears it in surviving children. Lookups and counts walk the children in list order and recurse
 * into subtrees.
 */
#include "protocol/Resource.h"

#include <algorithm>

namespace Data {

Resource::Resource(Resource* parent) : parent(parent)
{}

Resource::Resource(int id, const std::wstring& name) : id(id), name(name)
{}

Resource::~Resource()
{
    // Keeps a child that outlives this node from reaching it through its parent pointer.
    for (const auto& child : children) {
        if (child && child->parent == this)
            child->parent = nullptr;
    }
}

std::wstring Resource::GetName() const
{
    return name;
}

std::wstring Resource::GetPath() const
{
    // A root's path is its own name: a root "phone" with child "ring" gives "phone/ring".
    if (!parent)
        return GetName();
    return parent->GetPath() + L"/" + GetName();
}

std::shared_ptr<Resource> Resource::GetPacked() const
{
    if (!parent)
        return nullptr;
    // Found by node address, so the caller gets a pointer sharing ownership with the parent's
    // list.
    for (const auto& sibling : parent->children) {
        if (sibling.get() == this)
            return sibling;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Resource>> Resource::GetChildren() const
{
    return children;
}

void Resource::AppendChild(const std::shared_ptr<Resource>& child)
{
    if (!child)
        return;
    // The child is not taken out of any earlier parent's list, and appending it twice lists it
    // twice.
    child->parent = this;
    children.push_back(child);
}

void Resource::AppendChildren(const std::vector<std::shared_ptr<Resource>>& list)
{
    for (const auto& child : list)
        AppendChild(child);
}

void Resource::RemoveChild(const std::shared_ptr<Resource>& child)
{
    // Entries are matched by node address, so a distinct node with equal fields is not removed.
    auto found = std::find_if(children.begin(), children.end(),
                              [&](const std::shared_ptr<Resource>& entry) { return entry.get() == child.get(); });
    if (found != children.end())
        children.erase(found);
}

void Resource::RemoveChildren()
{
    // The removed children keep their parent pointer to this node.
    children.clear();
}

std::shared_ptr<Resource> Resource::GetChild(int childId) const
{
    for (const auto& child : children) {
        if (child->id == childId)
            return child;
    }
    return nullptr;
}

std::shared_ptr<Resource> Resource::GetChildById(int childId) const
{
    if (auto direct = GetChild(childId))
        return direct;
    for (const auto& child : children) {
        if (auto deeper = child->GetChildById(childId))
            return deeper;
    }
    return nullptr;
}

unsigned Resource::GetCount() const
{
    return static_cast<unsigned>(children.size());
}

// The node itself is not counted: a root with two children, one of which has three, gives 2 + 3 +
// 0 = 5.
unsigned Resource::GetDescendantsCount() const
{
    unsigned count = GetCount();
    for (const auto& child : children)
        count += child->GetDescendantsCount();
    return count;
}

} // namespace Data
