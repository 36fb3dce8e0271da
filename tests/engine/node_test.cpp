// Node hierarchy, transforms, stage membership and lifetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/node.h"

using namespace engine;

namespace {

// Exercises the node tree by itself, with no Director or renderer: affine maths, conversion
// between node, parent and world space, child order, enter and exit, and reference counts. Points
// are compared to within 1e-4 because rotation leaves rounding errors. Where stage membership
// matters, the tests call onEnter and onExit on the root themselves, and Probe nodes write the
// order of events to a log the test owns.
void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
}

// Records enter and exit in order.
class Probe : public Node {
public:
    static RefPtr<Probe> make(std::string name, std::vector<std::string>* log) {
        RefPtr<Probe> p(new Probe());
        p->name_ = std::move(name);
        p->log_ = log;
        return p;
    }
    void onEnter() override {
        // Logged before the base call, which is what enters the children, so a parent's line comes
        // ahead of theirs.
        log_->push_back("enter " + name_);
        Node::onEnter();
    }
    void onExit() override {
        // The base call goes first here, so the children have logged their exits before this node
        // does.
        Node::onExit();
        log_->push_back("exit " + name_);
    }

private:
    std::string name_;
    // Not owned: the vector must outlive the probe.
    std::vector<std::string>* log_ = nullptr;
};

}  // namespace

TEST(Affine, ComposesAndInverts) {
    const Affine t = Affine::scaling(2, 3).followedBy(Affine::rotation(90)).followedBy(Affine::translation(10, 20));
    // (1,0) scaled to (2,0), rotated clockwise to (0,-2), moved.
    expectNear(t.apply(Vec2{1, 0}), {10, 18});
    // The inverse has to undo scale, rotation and move together, so any point must come back to
    // itself.
    expectNear(t.inverted().apply(t.apply(Vec2{3, -7})), {3, -7});
    expectNear(Affine::rotation(90).apply(Vec2{0, 1}), {1, 0});
}

TEST(Node, TransformsUseAnchorScaleAndRotation) {
    struct Case {
        Vec2 anchor;
        bool ignoreAnchor;
        float scale, rotation;
        Vec2 local, parent;
    };
    // In the first row the anchor is (50, 20) in a 100 x 40 node; placed on (100, 100), it leaves
    // the corner at (50, 80). In the last, (50, 40) is 20 above the centre, and a clockwise
    // quarter turn carries it 20 to the right, to (120, 100).
    const Case cases[] = {
        {{0.5f, 0.5f}, false, 1, 0, {0, 0}, {50, 80}},     // anchor centre sits on the position
        {{0.5f, 0.5f}, true, 1, 0, {0, 0}, {100, 100}},    // corner sits on the position
        {{0, 0}, false, 2, 0, {10, 10}, {120, 120}},      // scaled about the corner
        {{0.5f, 0.5f}, false, 1, 90, {50, 20}, {100, 100}},  // centre stays put when rotated
        {{0.5f, 0.5f}, false, 1, 90, {50, 40}, {120, 100}},  // up turns to the right (clockwise)
    };
    for (const Case& c : cases) {
        auto n = Node::create();
        n->setContentSize({100, 40});
        n->setPosition(100, 100);
        n->setAnchorPoint(c.anchor);
        n->setIgnoreAnchorForPosition(c.ignoreAnchor);
        n->setScale(c.scale);
        n->setRotation(c.rotation);
        expectNear(n->nodeToParentTransform().apply(c.local), c.parent);
        // The node has no parent, so its parent space is also world space and the same pair of
        // points must work backwards.
        expectNear(n->convertToNodeSpace(c.parent), c.local);
    }
}

TEST(Node, WorldSpaceGoesThroughEveryAncestor) {
    auto root = Node::create();
    auto mid = Node::create();
    auto leaf = Node::create();
    root->setPosition(10, 0);
    mid->setPosition(0, 5);
    mid->setScale(2);
    leaf->setPosition(1, 1);
    root->addChild(mid);
    mid->addChild(leaf);
    // The leaf's (1, 1) is doubled by mid to (2, 2), moved by mid to (2, 7), then by root to (12,
    // 7).
    expectNear(leaf->convertToWorldSpace({0, 0}), {12, 7});
    expectNear(leaf->convertToNodeSpace({12, 7}), {0, 0});
    leaf->setContentSize({4, 4});
    leaf->setAnchorPoint({0.5f, 0.5f});
    // Measured from the anchor point and not the corner: (2, 2) is the middle of a 4 x 4 node,
    // hence (0, 0).
    expectNear(leaf->convertToNodeSpaceAR(leaf->convertToWorldSpace({2, 2})), {0, 0});
}

TEST(Node, ChildrenSortByZThenInsertion) {
    auto root = Node::create();
    std::vector<Node*> order;
    for (int z : {1, -1, 0, 1, 0}) {
        auto c = Node::create();
        order.push_back(c.get());
        // The tag is the insertion number, 1 to 5, since the node is already in order when its
        // size is read.
        root->addChild(c, z, int(order.size()));
    }
    std::vector<int> tags;
    for (const auto& c : root->children()) tags.push_back(c->tag());
    // Tag 2 has z -1, tags 3 and 5 have z 0, tags 1 and 4 have z 1; equal z keeps the order of
    // insertion.
    EXPECT_EQ(tags, (std::vector<int>{2, 3, 5, 1, 4}));
    EXPECT_EQ(root->childByTag(3), order[2]);
    // The z doesn't change, yet the node moves behind tag 4 as if it had just been added.
    root->reorderChild(order[0], 1);  // goes last among z 1
    tags.clear();
    for (const auto& c : root->children()) tags.push_back(c->tag());
    EXPECT_EQ(tags, (std::vector<int>{2, 3, 5, 4, 1}));
}

TEST(Node, EnterParentFirstExitChildrenFirst) {
    // Declared before the probes, so it is destroyed after them.
    std::vector<std::string> log;
    auto root = Probe::make("root", &log);
    auto child = Probe::make("child", &log);
    root->addChild(child);
    root->onEnter();
    EXPECT_TRUE(child->isRunning());
    root->onExit();
    EXPECT_EQ(log, (std::vector<std::string>{"enter root", "enter child", "exit child", "exit root"}));

    // Adding to a running parent enters at once; removing exits.
    log.clear();
    root->onEnter();
    auto late = Probe::make("late", &log);
    root->addChild(late);
    late->removeFromParent();
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(late->parent(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"enter root", "enter child", "enter late", "exit late"}));
    root->onExit();
}

TEST(Node, KeptNodeOutlivesRemovalAndLeaksNothing) {
    // A baseline, so nodes alive elsewhere in the process don't upset the counts.
    const int before = Node::liveCount();
    {
        auto root = Node::create();
        RefPtr<Node> kept = Node::create();
        root->addChild(kept);
        root->addChild(Node::create());
        root->removeChild(kept.get());
        EXPECT_EQ(kept->parent(), nullptr);
        // The parent has given up its reference; only the test's own is left.
        EXPECT_EQ(kept->refCount(), 1);
        // The three are root, kept and the unnamed child, which root alone owns.
        EXPECT_EQ(Node::liveCount(), before + 3);
    }
    EXPECT_EQ(Node::liveCount(), before);
}

TEST(WeakPtr, ClearsWhenTheObjectDies) {
    WeakPtr<Node> weak;
    {
        auto n = Node::create();
        // A weak pointer adds no reference, so the node still dies at the end of this block.
        weak = WeakPtr<Node>(n);
        EXPECT_EQ(weak.get(), n.get());
    }
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak.lock());
}
