#include "foundation/KvMaskUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

TEST(MaskSecrets, EverySecretNameInEveryForm)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        // URL query
        {"https://h/api/x?accesstoken=abc123&n=1", "https://h/api/x?accesstoken=***&n=1"},
        {"https://h/api/x?AccessToken=abc123", "https://h/api/x?AccessToken=***"},
        // form body, one field a line or joined
        {"client_secret=s3\r\ncode=c0de\r\nrefresh_token=rt\r\ngrant_type=x",
         "client_secret=***\r\ncode=***\r\nrefresh_token=***\r\ngrant_type=x"},
        {"user=a&password=hunter2&x=1", "user=a&password=***&x=1"},
        // JSON body and reply
        {R"({"access_token":"AT","refresh_token": "RT","expires_in":7200})",
         R"({"access_token":"***","refresh_token": "***","expires_in":7200})"},
        {R"({"password":"p\"w","code":"abc"})", R"({"password":"***","code":"***"})"},
        // JSON carried inside a JSON string
        {R"({"data":"{\"access_token\":\"AT\",\"n\":1}"})", R"({"data":"{\"access_token\":\"***\",\"n\":1}"})"},
        // percent-encoded inside another value
        {"redirect_uri=https%3A%2F%2Fx%2Fcb%3Fcode%3Dabc%26state%3D1",
         "redirect_uri=https%3A%2F%2Fx%2Fcb%3Fcode%3D***%26state%3D1"},
        // the shop account's password that the platform's shop records carry
        {R"({"data":{"shop_account":"s1","shop_password":"pw1","shop_name":"n"}})",
         R"({"data":{"shop_account":"s1","shop_password":"***","shop_name":"n"}})"},
        // a numeric password; a numeric envelope code stays
        {R"({"password":123456,"code":0})", R"({"password":"***","code":0})"},
        // the shop account's password as the platform may send it, a number
        {R"({"data":{"shop_account":"s1","shop_password":880123,"shop_name":"n"}})",
         R"({"data":{"shop_account":"s1","shop_password":"***","shop_name":"n"}})"},
        {R"({"SHOP_PASSWORD" : -0012.5e3})", R"({"SHOP_PASSWORD" : "***"})"},
        // error text with a URL in it
        {"网络错误[12毫秒]Failed for https://h/?accesstoken=T1 now",
         "网络错误[12毫秒]Failed for https://h/?accesstoken=*** now"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MaskSecrets, NamesMatchWholeAndEnvelopesStayReadable)
{
    const char *untouched[] = {
        R"({"code":{"errcode":"0","errmsg":"success"},"data":null})", // the platform's envelope
        R"({"code":0,"errcode":"80001"})",                            // numbers are not secrets
        "errcode=1&auth_code_type=2&codes=3",
        "nothing secret here",
    };
    for (const char *t : untouched)
        EXPECT_EQ(MaskSecrets(QString::fromUtf8(t)), QString::fromUtf8(t)) << t;
}
