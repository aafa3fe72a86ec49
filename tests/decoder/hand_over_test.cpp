#include "hand_over.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// What a worker makes and hands over: read on the owner's thread, with no lock of its own. Under
// ThreadSanitizer the hand-over is the only thing ordering the worker's writes before these reads.
struct Made {
    std::vector<int> values;
    QString text;
};

TEST(HandOver, CallsFromAWorkerRunOnTheOwnersThreadInTheOrderPosted) {
    QObject owner;
    HandOver handOver(&owner);
    std::vector<int> order;
    std::vector<Qt::HANDLE> threads;
    // The worker is joined only after its calls ran: nothing but the hand-over orders what it made
    // before the reads here.
    std::thread worker([&] {
        for (int n = 1; n <= 3; ++n) {
            auto made = std::make_shared<Made>(Made{{n, n * 10}, QString::number(n)});
            handOver.post([&, made] {
                order.push_back(made->values[0] + made->values[1] + made->text.toInt());
                threads.push_back(QThread::currentThreadId());
            });
        }
    });
    for (int waited = 0; order.size() < 3 && waited < 1000; ++waited)
        QTest::qWait(10);
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{12, 24, 36}));
    EXPECT_EQ(threads, (std::vector<Qt::HANDLE>(3, QThread::currentThreadId())));
}

TEST(HandOver, ACallStillWaitingWhenTheHandOverGoesIsDroppedAndWhatItHoldsFreed) {
    bool ran = false;
    std::weak_ptr<Made> held;
    {
        HandOver handOver;
        std::thread worker([&] {
            auto made = std::make_shared<Made>(Made{{7}, QStringLiteral("seven")});
            held = made;
            handOver.post([&ran, made] { ran = !made->text.isEmpty(); });
        });
        worker.join();
        EXPECT_FALSE(held.expired());
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(held.expired());
}

TEST(HandOver, CallsReachAnOwnerOnAnotherThread) {
    QThread thread;
    auto* handOver = new HandOver;
    handOver->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, handOver, &QObject::deleteLater);
    thread.start();
    std::atomic<Qt::HANDLE> ranOn = nullptr; // read here after QThread::wait, which TSan cannot see
    auto made = std::make_shared<Made>(Made{{1, 2, 3}, QStringLiteral("on the thread")});
    handOver->post([&ranOn, &thread, made] {
        if (made->values.size() == 3) ranOn = QThread::currentThreadId();
        thread.quit();
    });
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_NE(ranOn.load(), nullptr);
    EXPECT_NE(ranOn.load(), QThread::currentThreadId());
}

} // namespace
} // namespace corvane
