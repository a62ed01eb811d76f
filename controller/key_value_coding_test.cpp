#include "controller/key_value_coding.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

using Controller::KeyValueCoding;
using Controller::KeyValueCodingMap;
using Controller::KVCObject;

struct FloatParam : KVCObject {};
struct BoolParam : KVCObject {};

// Answers every path below it as one plain key, as the holder of persistent parameters does.
class FlatHolder : public KeyValueCoding {
public:
    std::any ValueForKey(const String& key) override {
        if (key == "x.y") return 42;
        return {};
    }
    std::any ValueForKeyPath(const String& path) override { return ValueForKey(path); }
};

// root:  "" 1, "int" 5, "text", "object", "derived", "null", "child", "holder"
// child: "" 9, "b" 7, "param", "grandchild";  grandchild: "d" 11
class KeyValueCodingTest : public ::testing::Test {
protected:
    KeyValueCodingTest() {
        grandchild[String("d")] = 11;
        child[String("")] = 9;
        child[String("b")] = 7;
        child[String("param")] = static_cast<KVCObject*>(&boolParam);
        child[String("grandchild")] = static_cast<KeyValueCoding*>(&grandchild);
        root[String("")] = 1;
        root[String("int")] = 5;
        root[String("text")] = String("b");
        root[String("object")] = static_cast<KVCObject*>(&floatParam);
        root[String("derived")] = &floatParam;  // held as FloatParam*, not as KVCObject*
        root[String("null")] = static_cast<KeyValueCoding*>(nullptr);
        root[String("child")] = static_cast<KeyValueCoding*>(&child);
        root[String("holder")] = static_cast<KeyValueCoding*>(&holder);
    }

    FloatParam floatParam;
    BoolParam boolParam;
    FlatHolder holder;
    KeyValueCodingMap grandchild, child, root;
};

TEST_F(KeyValueCodingTest, ResolvesValuePathsSegmentBySegment) {
    struct Case {
        const char* path;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"int", 5},
        {"child.b", 7},
        {"child.grandchild.d", 11},
        {"child.", 9},  // trailing "." asks the empty key of the last object
        {"", 1},
        {".b", std::nullopt},  // leading "." asks the empty key of the first, which is no object
        {"holder.x.y", 42},    // the child resolves the rest its own way
        // Only a non-null KeyValueCoding* lets a path go on.
        {"int.b", std::nullopt},
        {"text.b", std::nullopt},
        {"object.b", std::nullopt},
        {"null.b", std::nullopt},
        {"missing.b", std::nullopt},
        {"child.grandchild.missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::any value = root.ValueForKeyPath(String(c.path));
        if (!c.expected) {
            EXPECT_FALSE(value.has_value());
            continue;
        }
        const int* held = std::any_cast<int>(&value);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(*held, *c.expected);
    }
}

TEST_F(KeyValueCodingTest, FindsObjectsOnlyWhenHeldAsTheRootType) {
    struct Case {
        const char* path;
        KVCObject* expected;
    };
    const Case cases[] = {
        {"object", &floatParam}, {"child.param", &boolParam}, {"derived", nullptr},
        {"int", nullptr},        {"child.missing", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(root.ObjectForKeyPath(String(c.path)), c.expected);
    }
}

TEST_F(KeyValueCodingTest, TypedLookupPrefersTheObjectRoute) {
    EXPECT_EQ(KeyValueCoding::GetObjectForKeyPath<FloatParam>(root, String("object")), &floatParam);
    EXPECT_EQ(KeyValueCoding::GetObjectForKeyPath<BoolParam>(root, String("object")), nullptr);
    EXPECT_EQ(KeyValueCoding::GetObjectForKeyPath<FloatParam>(root, String("derived")), &floatParam);
    EXPECT_EQ(KeyValueCoding::GetObjectForKeyPath<FloatParam>(root, String("int")), nullptr);

    // The object found decides even when the value route would give a T*.
    class Both : public KeyValueCoding {
    public:
        Both(BoolParam& object, FloatParam& value) : object(object), value(value) {}
        KVCObject* ObjectForKeyPath(const String&) override { return &object; }
        std::any ValueForKeyPath(const String&) override { return &value; }

    private:
        BoolParam& object;
        FloatParam& value;
    } both(boolParam, floatParam);
    EXPECT_EQ(KeyValueCoding::GetObjectForKeyPath<FloatParam>(both, String("p")), nullptr);
}

TEST_F(KeyValueCodingTest, ListsKeys) {
    KeyValueCoding plain;
    EXPECT_FALSE(plain.ValueForKeyPath(String("int")).has_value());
    EXPECT_TRUE(plain.GetKeyMap().empty());
    EXPECT_EQ(child.GetKeyMap(),
              (std::set<String>{String(""), String("b"), String("grandchild"), String("param")}));
}

TEST(KeyValueCodingMap, MoveLeavesTheSourceEmpty) {
    KeyValueCodingMap source;
    source[String("a")] = 1;
    KeyValueCodingMap target;
    target[String("b")] = 2;
    target = std::move(source);
    EXPECT_EQ(target.GetKeyMap(), std::set<String>{String("a")});
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): the emptiness is the contract
}

}  // namespace
