#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/TempEnvironment.h"
#include "json/Elements.h"
#include "standin/Phone.h"
#include "usb/UsbPort.h"
#include "util/StringOp.h"

namespace StandinTest {

inline std::string Gbk(const std::wstring& text)
{
    return Util::Text::StringOp::FromUnicode(text);
}

// A stand-in telephone with sample data, plugged in and opened through the real UsbPort.
class PhoneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        phone = std::make_unique<Standin::Phone>(Standin::PhoneOptions{environment.Root() / "phone-data", "phone"});
        ASSERT_TRUE(phone->FillSample(Sample()));
        phone->Plug();
        ASSERT_TRUE(UsbPort::DeviceChange());
    }

    void TearDown() override
    {
        phone->Unplug();
        UsbPort::DeviceChange();
    }

    virtual Standin::SampleOptions Sample() const { return {}; }

    static const json::Object& DataOf(const json::Object& reply) { return reply["data"].As<json::Object>(); }
    static const json::Array& ChildrenOf(const json::Object& reply)
    {
        return DataOf(reply)["children"].As<json::Array>();
    }
    static double NumberOf(const json::Object& object, const char* key)
    {
        return object[key].As<json::Number>().Value();
    }
    static const std::string& TextOf(const json::Object& object, const char* key)
    {
        return object[key].As<json::String>().Value();
    }

    Harness::TempEnvironment environment;
    // Declared after environment, so it is destroyed first, while its folder still exists.
    std::unique_ptr<Standin::Phone> phone;
};

} // namespace StandinTest
