/*
 * Checks how a message from a later launch is turned into arguments, and how the values of one
 * parameter are picked out of them. Each message is fed to readMessage in several piece sizes and
 * must give the same verdict, refusal text and arguments every time. The arguments arrive as
 * SecureString values, which plain() opens for comparison.
 */
#include "orvaneutils/commandlinehelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/cleartext.h"
#include "testsupport.h"
#include "qel/securestring.h"

namespace {

using orvaneutils::CommandLineHelper;

using ombrix_test::instanceMessage;
using ombrix_test::le32;

// Copies each value into an ordinary string, because the expected arguments are plain std::string
// lists.
std::vector<std::string> plain(const std::vector<qel::SecureString>& values)
{
    std::vector<std::string> out;
    for (const auto& v : values) {
        qel::ClearText text;
        v.getValue(text);
        out.emplace_back(text.view());
    }
    return out;
}

// The listener reads a message as the socket hands it over, in pieces of any
// size; what it takes and what it refuses does not depend on the pieces.
TEST(CommandLineHelper, AMessageIsReadTheSameWhateverPiecesItArrivesIn)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> arguments;  // taken
        // Also decides the expected return value: an empty text means the message must be taken.
        std::string refusal;                 // or refused with this text
    };
    const std::vector<std::string> uri{"--watchdog", "5", "-URI", "tel:5550100", ""};
    // The first number after ORVA counts the bytes that follow it. 4 + 257 * 4 is thus 1032: four
    // for the number 257 and four for each of 257 zero words. That body has its full length and is
    // still refused. 65537 is one above the limit and is refused by size, though no body follows.
    const Case cases[] = {
        {instanceMessage(uri), uri, ""},
        {instanceMessage({}), {}, ""},
        {instanceMessage({"-URI", "x:"}) + "trailing bytes are not read", {"-URI", "x:"}, ""},
        {instanceMessage({"-URI", "tel:1"}).substr(0, 20), {}, "Refused a later launch's message: it is incomplete or malformed."},
        {"ORV", {}, "Refused a later launch's message: it is not one of ours or incomplete."},
        {"GET / HTTP/1.1\r\n\r\n", {}, "Refused a later launch's message: it is not one of ours or incomplete."},
        {"ORVA" + le32(65537), {}, "Refused a later launch's message of 65537 bytes: at most 65536 are taken."},
        {"ORVA" + le32(8) + le32(5) + le32(9), {}, "Refused a later launch's message: it is incomplete or malformed."},
        {"ORVA" + le32(4 + 257 * 4) + le32(257) + std::string(257 * 4, '\0'), {},
         "Refused a later launch's message: it is incomplete or malformed."},
        {"ORVA" + le32(0), {}, "Refused a later launch's message: it is incomplete or malformed."},
    };
    for (const Case& c : cases) {
        // Pieces of 1, 3 and 7 bytes cut through the four-byte numbers and the marker.
        for (size_t piece : {size_t(0), size_t(1), size_t(3), size_t(7)}) {
            SCOPED_TRACE(c.refusal + " / pieces of " + std::to_string(piece));
            std::vector<qel::SecureString> arguments;
            std::string refusal;
            bool taken = CommandLineHelper::readMessage(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                                        c.bytes.size(), piece, arguments, refusal);
            EXPECT_EQ(taken, c.refusal.empty());
            EXPECT_EQ(refusal, c.refusal);
            // For a refused message the expected list is empty, so a half-read message must leave
            // no arguments behind.
            EXPECT_EQ(plain(arguments), c.arguments);
        }
    }
    std::vector<qel::SecureString> arguments;
    std::string refusal;
    // The word after each -URI is its value. The -x in between is skipped, and the last -URI has
    // nothing after it and adds no value.
    std::string two = instanceMessage({"-URI", "tel:1", "-x", "-URI", "tel:2", "-URI"});
    ASSERT_TRUE(CommandLineHelper::readMessage(reinterpret_cast<const unsigned char*>(two.data()), two.size(), 0,
                                               arguments, refusal));
    EXPECT_EQ(plain(CommandLineHelper::parameterValues(arguments, L"-URI")), (std::vector<std::string>{"tel:1", "tel:2"}));
}

}  // namespace
