/*
 * Checks the tree built from Resource nodes. Nodes are held through std::shared_ptr and each child
 * links back to its parent. Paths join names with '/', and lookups search either the direct
 * children or the whole subtree. The tests also pin down what copying a node does to these links,
 * and what happens when a child outlives its parent.
 */
#include "protocol/Resource.h"

#include <gtest/gtest.h>

#include <memory>

using Data::Resource;

namespace {

std::shared_ptr<Resource> Node(int id, const std::wstring& name)
{
    // AppendChild takes shared pointers, so every node appended here is made with make_shared.
    return std::make_shared<Resource>(id, name);
}

} // namespace

TEST(Resource, NewNodesAreEmptyRoots)
{
    const Resource blank;
    EXPECT_EQ(blank.GetId(), -1);
    EXPECT_TRUE(blank.GetName().empty());
    EXPECT_TRUE(blank.GetType().empty());
    EXPECT_EQ(blank.GetCount(), 0u);
    EXPECT_EQ(blank.GetDescendantsCount(), 0u);
    EXPECT_TRUE(blank.GetPath().empty());

    const Resource named(7, L"calls");
    EXPECT_EQ(named.GetPath(), L"calls");
    // A node on the stack has no packed pointer, while a child made by make_shared gets back its
    // own shared pointer.
    EXPECT_EQ(named.GetPacked(), nullptr);
}

TEST(Resource, PathsAndPackedPointers)
{
    auto root = Node(1, L"a");
    auto child = Node(2, L"b");
    auto grandchild = Node(3, L"c");
    root->AppendChild(child);
    child->AppendChild(grandchild);
    EXPECT_EQ(grandchild->GetPath(), L"a/b/c");
    EXPECT_EQ(child->GetParent(), root.get());
    EXPECT_EQ(child->GetPacked(), child);

    Resource unnamedRoot;
    auto b = Node(4, L"b");
    unnamedRoot.AppendChild(b);
    // An empty root name still adds the '/' separator.
    EXPECT_EQ(b->GetPath(), L"/b");
}

TEST(Resource, LookupsPreferDirectChildrenAndEarlierSubtrees)
{
    Resource root;
    auto first = Node(1, L"first");
    auto second = Node(2, L"second");
    root.AppendChildren({first, second});
    auto deepInFirst = Node(9, L"deep-first");
    auto deepInSecond = Node(9, L"deep-second");
    first->AppendChild(deepInFirst);
    second->AppendChild(deepInSecond);

    // GetChild looks only at direct children, while GetChildById searches the first subtree before
    // the second.
    EXPECT_EQ(root.GetChild(9), nullptr);
    EXPECT_EQ(root.GetChildById(9), deepInFirst);
    // A deeper node with the same id does not win over a direct child.
    second->AppendChild(Node(1, L"shadow"));
    EXPECT_EQ(root.GetChildById(1), first);
    EXPECT_EQ(root.GetChildById(42), nullptr);
}

TEST(Resource, CountsAndRemoval)
{
    Resource root;
    for (int i = 0; i < 2; ++i) {
        auto child = Node(i, L"c");
        for (int j = 0; j < 3; ++j)
            child->AppendChild(Node(10 * i + j, L"g"));
        root.AppendChild(child);
    }
    EXPECT_EQ(root.GetCount(), 2u);
    // Two children with three grandchildren each give 2 + 2 * 3 = 8 descendants.
    EXPECT_EQ(root.GetDescendantsCount(), 8u);

    const auto stranger = Node(0, L"c");
    // Removal goes by pointer, so a node with the same id and name that is not a child is left in
    // place.
    root.RemoveChild(stranger);
    EXPECT_EQ(root.GetCount(), 2u);

    const auto first = root.GetChildren().front();
    root.RemoveChild(first);
    EXPECT_EQ(root.GetCount(), 1u);
    // Removing a child does not clear the child's parent link.
    EXPECT_EQ(first->GetParent(), &root);
    root.RemoveChildren();
    EXPECT_EQ(root.GetCount(), 0u);
}

TEST(Resource, CopiesShareChildren)
{
    Resource original(1, L"root");
    auto child = Node(2, L"old");
    original.AppendChild(child);
    // The copy holds the same child pointers, so a change made through the child shows through
    // both nodes.
    const Resource copy = original;
    child->SetName(L"new");
    EXPECT_EQ(copy.GetChildren().front()->GetName(), L"new");
    EXPECT_EQ(copy.GetChild(2), child);
}

TEST(Resource, ChildOutlivingItsParentLosesTheParent)
{
    auto child = Node(2, L"leaf");
    {
        Resource parent(1, L"gone");
        parent.AppendChild(child);
        EXPECT_EQ(child->GetPath(), L"gone/leaf");
    }
    // The parent link does not keep the parent alive; once the parent is destroyed, the child
    // reports no parent and its path is just its own name.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetPath(), L"leaf");
}
