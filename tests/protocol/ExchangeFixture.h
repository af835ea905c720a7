#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "harness/ScriptedPeer.h"
#include "harness/TempEnvironment.h"
#include "json/Elements.h"
#include "protocol/DeviceRequest.h"
#include "usb/UsbPort.h"

// A telephone plugged in and opened through the real UsbPort; exchanges run on a thread of
// their own while the test plays the telephone.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(UsbPort::DeviceChange());
        ASSERT_TRUE(phone.WaitForConnections(1));
    }

    void TearDown() override
    {
        phone.Unplug();
        UsbPort::DeviceChange();
    }

    static std::future<json::Object> Start(Data::DeviceRequest& request)
    {
        return std::async(std::launch::async, [&request] { return request.Transfer(); });
    }

    // The exchange's result; its own waits are at most a few read time-outs of 3 s. One that
    // does not end is stopped by unplugging the telephone.
    json::Object Finish(std::future<json::Object>& exchange)
    {
        if (exchange.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the exchange did not end";
            phone.Unplug();
            exchange.wait();
            return {};
        }
        return exchange.get();
    }

    static bool IsErrorObject(const json::Object& reply)
    {
        return reply.Size() == 1 && reply.Begin()->name == "error" && reply.Begin()->element.Is<json::String>() &&
            reply.Begin()->element.As<json::String>().Value().empty();
    }

    Harness::TempEnvironment env;
    Harness::ScriptedPeer phone;
};
