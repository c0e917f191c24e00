// The check on the framework's private tree against what the framework's own writer makes.
#include "TrailerTree.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock written(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream(stream);
    return stream.getMemoryBlock();
}

bool isSafe(const juce::MemoryBlock& bytes)
{
    return TrailerTree::isSafeToRead(bytes.getData(), bytes.getSize());
}

// The tree the framework keeps after a chunk.
juce::ValueTree privateData(bool bypass)
{
    juce::ValueTree tree{"JUCEPrivateData"};
    tree.setProperty("Bypass", bypass, nullptr);
    return tree;
}
} // namespace

// A flat tree with values of every plain kind is taken whole, and no part of it cut short: its
// reader would go on past the bytes there are.
TEST(TrailerTree, TakesFlatTreesWholeOnly)
{
    auto everyKind = privateData(true);
    everyKind.setProperty("int", 7, nullptr);
    everyKind.setProperty("int64", (juce::int64) 1 << 40, nullptr);
    everyKind.setProperty("double", 0.25, nullptr);
    everyKind.setProperty("string", "text", nullptr);
    everyKind.setProperty("binary", juce::MemoryBlock("\0\1\2", 3), nullptr);
    everyKind.setProperty("void", {}, nullptr);
    everyKind.setProperty("undefined", juce::var::undefined(), nullptr);

    for (const auto& tree : {privateData(false), everyKind})
    {
        const auto bytes = written(tree);
        EXPECT_TRUE(isSafe(bytes)) << tree.toXmlString();

        for (size_t cut = 0; cut < bytes.getSize(); ++cut)
            EXPECT_FALSE(TrailerTree::isSafeToRead(bytes.getData(), cut)) << cut << " bytes";
    }
}

// One level more than the framework writes, a child or an array value, is refused, and so are
// more properties than it could ever write and the counts its reader takes as corrupt: one
// written in more than four bytes, and a negative one.
TEST(TrailerTree, RefusesNestingAndCountsPastTheLimits)
{
    auto withChild = privateData(false);
    withChild.appendChild(juce::ValueTree{"a"}, nullptr);
    auto withArray = privateData(false);
    withArray.setProperty("list", juce::Array<juce::var>{1}, nullptr);
    EXPECT_FALSE(isSafe(written(withChild)));
    EXPECT_FALSE(isSafe(written(withArray)));

    auto many = privateData(false);
    for (int i = 1; i < 64; ++i)
        many.setProperty("p" + juce::String(i), i, nullptr);
    EXPECT_TRUE(isSafe(written(many)));
    many.setProperty("p64", 64, nullptr);
    EXPECT_FALSE(isSafe(written(many)));

    EXPECT_TRUE(isSafe(juce::MemoryBlock("a\0\1\1n\0\0\0", 8)));
    EXPECT_FALSE(isSafe(juce::MemoryBlock("a\0\5\0\0\0\0\0\0", 9)));
    EXPECT_FALSE(isSafe(juce::MemoryBlock("a\0\x81\1n\0\0\0", 8)));
}

// Names go into the framework's pool, which compares them by what they decode to: one written in
// a longer form than it needs ("\xc1\xa1" for "a") would stand in for later names, so it is
// refused, as the type's name and as a property's; a name in its shortest form, "é", is taken.
TEST(TrailerTree, TakesNamesOnlyInTheirShortestForms)
{
    EXPECT_TRUE(isSafe(juce::MemoryBlock("a\0\1\1\xc3\xa9\0\0\0", 9)));
    EXPECT_FALSE(isSafe(juce::MemoryBlock("a\0\1\1\xc1\xa1\0\0\0", 9)));
    EXPECT_FALSE(isSafe(juce::MemoryBlock("\xc1\xa1\0\1\1n\0\0\0", 9)));
}
