/*
 * Checks the INI format in both directions: the exact bytes made from groups of keys, and what
 * comes back from well-formed, hand-edited or broken text. The tests work on bytes in memory and
 * share no state, so they can run in any order. Most number cases sit in tables, whose failing row
 * is named by the streamed input.
 */
#include "base/ini_format.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

TEST(IniFormat, WritesBomEmptyLineGroupsAndCrLf) {
    QByteArray bytes = ini::Format({{"Player", {{"DevicePrincipal", "-1"}, {"MasterVolume", "1.000000"}}},
                                    {"RadioPlayer", {{"masterradiovolume", "0.950000"}}}});
    // The one empty line follows the byte order mark; nothing separates the two groups.
    EXPECT_EQ(bytes.toStdString(),
              "\xEF\xBB\xBF\r\n[Player]\r\nDevicePrincipal = -1\r\nMasterVolume = 1.000000\r\n"
              "[RadioPlayer]\r\nmasterradiovolume = 0.950000\r\n");
}

TEST(IniFormat, FloatsInFixedNotationWithSixDecimals) {
    // float(0.95) is slightly under 0.95 and rounds back to 0.950000; 1e20 is written out in full,
    // without an exponent.
    const std::pair<double, const char *> cases[] = {
        {1.0, "1.000000"},
        {float(0.95), "0.950000"},
        {0.0, "0.000000"},
        {-0.25, "-0.250000"},
        {1e20, "100000000000000000000.000000"},
        {std::numeric_limits<double>::infinity(), "+Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(ini::FormatFloat(value).toStdString(), text) << value;
}

TEST(IniFormat, ReadsGroupsAndKeysWithoutRegardToCase) {
    ini::Document doc("\xEF\xBB\xBF\r\n; a comment = 5\r\n  [player]\r\n\t devicePRINCIPAL\t=  3 \r\n"
                      "[Other]\r\nDevicePreecoute = 7\r\n");
    EXPECT_EQ(doc.value("Player", "DevicePrincipal").value_or("missing").toStdString(), "3");
    // A key is looked up only inside its own group.
    EXPECT_FALSE(doc.value("Player", "DevicePreecoute").has_value());
    EXPECT_FALSE(doc.value("RadioPlayer", "masterradiovolume").has_value());
    EXPECT_FALSE(doc.value("; a comment", "").has_value());
}

TEST(IniFormat, JunkLinesAndKeysOutsideAGroupAreIgnored) {
    // The 0.5 stands before any group, so the 0.25 is what Player gives, without the lone CR that
    // ends it. "=orphan" is not junk: it is kept under an empty key.
    ini::Document doc("MasterVolume = 0.5\nnot a key line\n[Player\n[Player]\n=orphan\nMasterVolume=0.25\r");
    EXPECT_EQ(doc.value("Player", "MasterVolume").value_or("").toStdString(), "0.25");
    EXPECT_EQ(doc.value("Player", "").value_or("none").toStdString(), "orphan");
}

TEST(IniFormat, WithoutBomValidUtf8IsUtf8ElseLatin1) {
    // C3 A9 is é in UTF-8. A lone E9 before "t" is not valid UTF-8, so the second text is taken as
    // Latin-1, where E9 is é.
    EXPECT_EQ(ini::Document("[G]\nk = \xC3\xA9t\xC3\xA9\n").value("G", "k")->toStdString(), "été");
    EXPECT_EQ(ini::Document("[G]\nk = \xE9t\xE9\n").value("G", "k")->toStdString(), "été");
}

TEST(IniFormat, IntegersReadAsLeadingNumber) {
    // Reading stops at the first character that does not fit, so "1.9" gives 1 without rounding.
    // No digits give 0, and values out of range stop at the limits of int.
    const std::pair<const char *, int> cases[] = {
        {"12", 12},         {"-1", -1},       {"+4", 4},           {"7abc", 7},
        {"abc", 0},         {"", 0},          {" 5", 5},           {"1.9", 1},
        {"99999999999999999999", INT_MAX},    {"-99999999999999999999", INT_MIN},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(ini::ParseInt(text), value) << text;
}

TEST(IniFormat, FloatsReadInDecimalNotation) {
    // "inf" and "nan" count as text and give 0; only the spellings checked below are read as
    // special values.
    const std::pair<const char *, double> cases[] = {
        {"0.950000", 0.95}, {"1", 1.0},   {"-0.5", -0.5}, {".5", 0.5},  {"0.3xyz", 0.3},
        {"volume", 0.0},    {"", 0.0},    {"inf", 0.0},   {"nan", 0.0},
    };
    for (auto [text, value] : cases)
        EXPECT_DOUBLE_EQ(ini::ParseFloat(text), value) << text;
    EXPECT_EQ(ini::ParseFloat("+Infinity"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ini::ParseFloat("-Infinity"), -std::numeric_limits<double>::infinity());
    // NaN is not equal to itself, so a plain comparison would fail.
    EXPECT_TRUE(std::isnan(ini::ParseFloat("NaN")));
    // 400 nines exceed the largest double, about 1.8e308, and become infinity; 1e-401 is under the
    // smallest one and becomes 0.
    EXPECT_EQ(ini::ParseFloat(QString(400, '9')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ini::ParseFloat("0." + QString(400, '0') + "1"), 0.0);
}

}  // namespace
