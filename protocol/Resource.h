#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Data {

// A node of a tree of named resources. Children are shared; `parent` is a plain back pointer.
struct Resource {
    int id = -1;
    std::wstring name;
    std::wstring type;
    const Resource* parent = nullptr;
    std::vector<std::shared_ptr<Resource>> children;

    Resource() = default;
    // Sets the parent only; the parent's children list is not touched.
    explicit Resource(Resource* parent);
    Resource(int id, const std::wstring& name);
    Resource(const Resource& other) = default;
    Resource& operator=(const Resource& other) = default;
    // Children that live on elsewhere lose their parent pointer to this node.
    virtual ~Resource();

    virtual std::wstring GetName() const;
    // Names from the root down to this node joined by "/".
    virtual std::wstring GetPath() const;
    // The pointer in the parent's children list that owns this node; null without one.
    virtual std::shared_ptr<Resource> GetPacked() const;
    virtual std::vector<std::shared_ptr<Resource>> GetChildren() const;

    int GetId() const { return id; }
    void SetId(int value) { id = value; }
    void SetName(const std::wstring& value) { name = value; }
    std::wstring GetType() const { return type; }
    void SetType(const std::wstring& value) { type = value; }
    const Resource* GetParent() const { return parent; }
    void SetParent(const Resource* value) { parent = value; }

    void AppendChild(const std::shared_ptr<Resource>& child);
    void AppendChildren(const std::vector<std::shared_ptr<Resource>>& list);
    // Removes the first entry pointing to the child's node; the child keeps its parent pointer.
    void RemoveChild(const std::shared_ptr<Resource>& child);
    void RemoveChildren();

    // First direct child with this id.
    std::shared_ptr<Resource> GetChild(int id) const;
    // Direct children first, then each child's subtree in order.
    std::shared_ptr<Resource> GetChildById(int id) const;
    unsigned GetCount() const;
    unsigned GetDescendantsCount() const;
};

} // namespace Data
