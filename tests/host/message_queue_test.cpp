// Host messages: order, delivery between frames, dropped messages, receivers that go away.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/host/message_queue.h"

using namespace engine;

namespace {

// Collects warnings while it is alive and drops lines of other levels, so a test can count exactly
// what the queue complains about. The sink holds this object's address; the destructor removes it
// before `lines` is destroyed.
struct Warnings {
    Warnings() {
        Log::SetSink([this](LogLevel l, std::string_view t) {
            if (l == LogLevel::Warning) lines.emplace_back(t);
        });
    }
    ~Warnings() { Log::SetSink(nullptr); }
    std::vector<std::string> lines;
};

struct MessageQueueTest : ::testing::Test {
    // The handler notes its label and the argument, as in "video:1", so the single list `got`
    // shows who was called, with what and in which order.
    MessageQueue::Handler Record(const std::string& who) {
        return [this, who](const std::string& arg) { got.push_back(who + ":" + arg); };
    }
    World world;
    MessageQueue* queue = world.AddSystem<MessageQueue>();
    std::vector<std::string> got;
};

// Writes "update" on each frame into the same list as the handlers, which marks where the
// components' update falls among the deliveries.
class Probe : public Component {
public:
    explicit Probe(std::vector<std::string>& out) : out_(out) {}
    void Update(float) override { out_.push_back("update"); }
    std::vector<std::string>& out_;
};

} // namespace

TEST_F(MessageQueueTest, DeliversInSendOrderBeforeTheFrameRuns) {
    queue->Register("AndroidCallback", "OnBannerShown", Record("banner"));
    queue->Register("AndroidCallback", "OnVideoDone", Record("video"));
    queue->Register("Other", "Ping", Record("other"));
    world.CreateNode("probe")->AddComponent<Probe>(got);

    // The sends follow neither the order of registration nor a grouping by receiver, so a queue
    // that sorted by either would produce a different list.
    queue->Send("AndroidCallback", "OnVideoDone", "1");
    queue->Send("Other", "Ping", "a");
    queue->Send("AndroidCallback", "OnBannerShown", "");
    queue->Send("AndroidCallback", "OnVideoDone", "2");
    EXPECT_TRUE(got.empty());  // nothing is delivered on Send
    EXPECT_EQ(queue->PendingCount(), 4u);
    world.Frame(1.0f / 60);
    EXPECT_EQ(got, (std::vector<std::string>{"video:1", "other:a", "banner:", "video:2", "update"}));
    EXPECT_EQ(queue->PendingCount(), 0u);
}

TEST_F(MessageQueueTest, EveryHandlerOfAPairRunsInRegistrationOrder) {
    queue->Register("R", "M", Record("first"));
    queue->Register("R", "M", Record("second"));
    queue->Send("R", "M", "x");
    // Deliver works without a frame, which keeps component updates out of the result.
    queue->Deliver();
    EXPECT_EQ(got, (std::vector<std::string>{"first:x", "second:x"}));
}

TEST_F(MessageQueueTest, UnknownReceiverOrMethodIsLoggedAndDropped) {
    queue->Register("AndroidCallback", "OnBannerShown", Record("banner"));
    struct Case {
        const char* object;
        const char* method;
    };
    // A known method on an unknown object, an unknown method on a known object, and two empty
    // names.
    const Case cases[] = {{"Nobody", "OnBannerShown"}, {"AndroidCallback", "OnNothing"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.object) + "." + c.method);
        // Made afresh for each case and gone at the end of the pass, so the expected single
        // warning belongs to this case alone.
        Warnings w;
        queue->Send(c.object, c.method, "arg");
        queue->Send("AndroidCallback", "OnBannerShown", "after");
        queue->Deliver();
        ASSERT_EQ(w.lines.size(), 1u);
        // The names are looked for with their quotes, so even an empty name must be visible in the
        // warning, as "".
        EXPECT_NE(w.lines[0].find(std::string("\"") + c.object + "\""), std::string::npos) << w.lines[0];
        EXPECT_NE(w.lines[0].find(std::string("\"") + c.method + "\""), std::string::npos) << w.lines[0];
        EXPECT_EQ(got, std::vector<std::string>{"banner:after"});  // the next message still arrives
        got.clear();
    }
    queue->Deliver();
    EXPECT_TRUE(got.empty());  // dropped, not kept for later
}

TEST_F(MessageQueueTest, MessageSentByAHandlerArrivesNextFrame) {
    // Two receivers that answer each other forever: one hop per frame, never a loop in one frame.
    queue->Register("A", "Ping", [&](const std::string& n) {
        got.push_back("A" + n);
        // Each hop adds 1 to the number: A0 sends 1 to B, and B1 sends 2 to A. The digits in `got`
        // therefore count the hops.
        queue->Send("B", "Ping", std::to_string(std::stoi(n) + 1));
    });
    queue->Register("B", "Ping", [&](const std::string& n) {
        got.push_back("B" + n);
        queue->Send("A", "Ping", std::to_string(std::stoi(n) + 1));
    });
    queue->Send("A", "Ping", "0");
    world.Frame(0.016f);
    EXPECT_EQ(got, std::vector<std::string>{"A0"});
    // B's message was queued during the delivery and is still waiting, so a delivery does not take
    // in what its own handlers send.
    EXPECT_EQ(queue->PendingCount(), 1u);
    world.Frame(0.016f);
    world.Frame(0.016f);
    EXPECT_EQ(got, (std::vector<std::string>{"A0", "B1", "A2"}));
}

TEST_F(MessageQueueTest, UnregisteredReceiversAreNotCalled) {
    auto id = queue->Register("R", "M", Record("r"));
    queue->Register("S", "M", Record("s1"));
    queue->Register("S", "N", Record("s2"));
    // Removes one receiver by its id; UnregisterObject below removes both receivers of S by name.
    queue->Unregister(id);
    queue->Unregister(9999);  // unknown ids are harmless
    queue->UnregisterObject("S");
    EXPECT_FALSE(queue->HasReceiver("R", "M"));
    EXPECT_FALSE(queue->HasReceiver("S", "N"));
    Warnings w;
    queue->Send("R", "M", "1");
    queue->Send("S", "N", "2");
    queue->Deliver();
    EXPECT_TRUE(got.empty());
    // Messages to removed receivers end like those to unknown ones, with one warning each.
    EXPECT_EQ(w.lines.size(), 2u);
}

TEST_F(MessageQueueTest, HandlerMayUnregisterItselfOrALaterHandler) {
    // Both ids are declared ahead because the handler captures them by reference. `second` gets
    // its value only after the handler is registered, but before a message can run it.
    MessageQueue::ReceiverId second = 0;
    MessageQueue::ReceiverId self = 0;
    self = queue->Register("R", "M", [&](const std::string& a) {
        got.push_back("first:" + a);
        // The handler goes on using its captures after it has removed itself, so the queue must
        // keep the running function alive until it returns.
        queue->Unregister(self);
        queue->Unregister(second);
        queue->Register("R", "M", Record("added"));  // registering during delivery is safe too
    });
    second = queue->Register("R", "M", Record("second"));
    // During message 1 the first handler removes itself and `second`, whose turn had not come, and
    // `added` does not receive that message. Message 2 then finds `added` alone.
    queue->Send("R", "M", "1");
    queue->Send("R", "M", "2");
    queue->Deliver();
    // The handler added during delivery already takes the second message of this delivery.
    EXPECT_EQ(got, (std::vector<std::string>{"first:1", "added:2"}));
}

TEST_F(MessageQueueTest, DestroyedReceiverComponentIsNeverCalled) {
    Node* node = world.CreateNode("AndroidCallback");
    auto* probe = node->AddComponent<Probe>(got);
    // The lambda holds a raw pointer to the component. The Life() token passed with it ties the
    // registration to the component, so the pointer is not used once the component is gone.
    queue->Register("AndroidCallback", "OnVideoDone", [probe](const std::string& a) { probe->out_.push_back("video:" + a); },
                    probe->Life());
    queue->Send("AndroidCallback", "OnVideoDone", "1");
    world.Frame(0.016f);
    world.Destroy(node);
    world.Frame(0.016f);  // freed at the end of this frame
    // Drops what the frames before the destruction wrote, so anything in the list later would be a
    // call to the dead component.
    got.clear();

    Warnings w;
    // Nobody called Unregister: the end of the component alone took the receiver out.
    EXPECT_FALSE(queue->HasReceiver("AndroidCallback", "OnVideoDone"));
    queue->Send("AndroidCallback", "OnVideoDone", "2");
    world.Frame(0.016f);
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_NE(w.lines[0].find("AndroidCallback"), std::string::npos);
}

TEST_F(MessageQueueTest, SendFromOtherThreadsKeepsEachSendersOrder) {
    std::vector<std::string> a, b;
    queue->Register("R", "A", [&](const std::string& s) { a.push_back(s); });
    queue->Register("R", "B", [&](const std::string& s) { b.push_back(s); });
    // The threads only call Send; both receivers are registered before they start.
    auto sender = [&](const char* method) {
        for (int i = 0; i < 500; ++i) queue->Send("R", method, std::to_string(i));
    };
    std::thread t1(sender, "A"), t2(sender, "B");
    t1.join();
    t2.join();
    // Both threads are joined first, so all 1000 messages are queued. The handlers run here on the
    // test's thread, and the two vectors need no lock.
    queue->Deliver();
    ASSERT_EQ(a.size(), 500u);
    ASSERT_EQ(b.size(), 500u);
    // Only the order within each sender is checked, 0 to 499; how the two streams mix is left
    // open.
    for (size_t i = 0; i < 500; ++i) {
        EXPECT_EQ(a[i], std::to_string(i));
        EXPECT_EQ(b[i], std::to_string(i));
    }
}
