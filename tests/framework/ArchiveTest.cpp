#include "framework/Archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

int g_live = 0;  // test objects alive; a failed load must leave none behind

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes NewClass(uint16_t schema, const std::string& name)
{
    return Cat({U16(0xFFFF), U16(schema), U16(uint16_t(name.size())), Text(name)});
}

class CTestLeaf : public CObject {
public:
    static const CRuntimeClass classInfo;
    CTestLeaf(int32_t v = 0) : m_value(v) { ++g_live; }
    ~CTestLeaf() override { --g_live; }
    const CRuntimeClass* GetRuntimeClass() const override { return &classInfo; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar.WriteInt32(m_value);
        else
            m_value = ar.ReadInt32();
    }
    int32_t m_value;
};
const CRuntimeClass CTestLeaf::classInfo = {"CTestLeaf", 1, [] { return static_cast<CObject*>(new CTestLeaf); }};

// A node owns its child; its reference points at an object owned elsewhere.
class CTestNode : public CObject {
public:
    static const CRuntimeClass classInfo;
    CTestNode() { ++g_live; }
    ~CTestNode() override { --g_live; }
    const CRuntimeClass* GetRuntimeClass() const override { return &classInfo; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteString(m_name);
            ar.WriteObject(m_child.get());
            ar.WriteObject(m_ref);
        } else {
            m_schemaSeen = ar.GetObjectSchema();
            m_name = ar.ReadString();
            m_child.reset(ar.ReadObject());
            m_ref = ar.ReadObject();
        }
    }
    std::string m_name;
    std::unique_ptr<CObject> m_child;
    CObject* m_ref = nullptr;
    uint16_t m_schemaSeen = 0;
};
const CRuntimeClass CTestNode::classInfo = {"CTestNode", 2, [] { return static_cast<CObject*>(new CTestNode); }};

// Reads every schema it was ever written in.
class CTestVersioned : public CTestLeaf {
public:
    static const CRuntimeClass classInfo;
    const CRuntimeClass* GetRuntimeClass() const override { return &classInfo; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading())
            m_schema = ar.GetObjectSchema();
        CTestLeaf::Serialize(ar);
    }
    uint16_t m_schema = 0;
};
const CRuntimeClass CTestVersioned::classInfo = {"CTestVersioned", VERSIONABLE_SCHEMA | 4,
                                                 [] { return static_cast<CObject*>(new CTestVersioned); }};

const bool g_registered = [] {
    CRuntimeClass::Register(&CTestLeaf::classInfo);
    CRuntimeClass::Register(&CTestNode::classInfo);
    CRuntimeClass::Register(&CTestVersioned::classInfo);
    return true;
}();

// A list read back: the objects in order, owning each new one once.
struct ObjectList {
    std::vector<CObject*> items;
    std::vector<std::unique_ptr<CObject>> owned;
};

ObjectList ReadObjectList(CArchive& ar)
{
    ObjectList list;
    std::set<CObject*> seen;
    const uint32_t n = ar.ReadCount(2);
    for (uint32_t i = 0; i < n; ++i) {
        CObject* obj = ar.ReadObject();
        list.items.push_back(obj);
        if (obj && seen.insert(obj).second)
            list.owned.emplace_back(obj);
    }
    if (ar.Remaining() != 0)
        throw CArchiveException("trailing bytes");
    return list;
}

CArchive Load(const Bytes& bytes) { return CArchive::ForLoading(bytes); }

// Every proper prefix of the fixture must fail cleanly: an exception, no crash, no
// object left alive. Cut points can be thinned for long fixtures.
void ExpectEveryTruncationFails(const Bytes& fixture, const std::function<void(CArchive&)>& reader,
                                size_t step = 1)
{
    for (size_t len = 0; len < fixture.size(); len += (len < 64 ? 1 : step)) {
        CArchive ar = Load(Bytes(fixture.begin(), fixture.begin() + len));
        EXPECT_THROW(reader(ar), CArchiveException) << "cut at " << len;
        EXPECT_EQ(g_live, 0) << "cut at " << len;
    }
    CArchive whole = Load(fixture);
    EXPECT_NO_THROW(reader(whole));
}

// ---- Values and strings --------------------------------------------------------

TEST(Archive, ValuesAreLittleEndian)
{
    CArchive ar = CArchive::ForStoring();
    ar.WriteByte(0x12);
    ar.WriteUInt16(0x3456);
    ar.WriteInt32(-2);
    ar.WriteUInt64(0x0102030405060708ull);
    ar.WriteDouble(1.5);
    const Bytes expected = Cat({{0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF},
                                {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
                                {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}});
    EXPECT_EQ(ar.Bytes(), expected);

    CArchive in = Load(expected);
    EXPECT_EQ(in.ReadByte(), 0x12);
    EXPECT_EQ(in.ReadUInt16(), 0x3456);
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadUInt64(), 0x0102030405060708ull);
    EXPECT_EQ(in.ReadDouble(), 1.5);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_THROW(in.ReadByte(), CArchiveException);
}

struct StringCase {
    size_t length;
    Bytes prefix;
};
const StringCase kStringCases[] = {
    {0, {0x00}},
    {1, {0x01}},
    {254, {0xFE}},
    {255, {0xFF, 0xFF, 0x00}},
    {65533, {0xFF, 0xFD, 0xFF}},
    {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
};

std::string Filler(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(0x81 + i % 60);  // Shift-JIS-like bytes, no NUL
    return s;
}

TEST(Archive, StringPrefixesByLength)
{
    for (const StringCase& c : kStringCases) {
        const std::string s = Filler(c.length);
        const Bytes fixture = Cat({c.prefix, Text(s)});

        CArchive out = CArchive::ForStoring();
        out.WriteString(s);
        EXPECT_EQ(out.Bytes(), fixture) << c.length;

        CArchive in = Load(fixture);
        EXPECT_EQ(in.ReadString(), s) << c.length;
        EXPECT_EQ(in.Remaining(), 0u);

        // Long bodies are cut at thinned points; the prefix is cut at every byte.
        ExpectEveryTruncationFails(fixture, [](CArchive& ar) { ar.ReadString(); }, 997);
    }
}

TEST(Archive, WideStringMarkAndOverlongLengthsAreRefused)
{
    const Bytes cases[] = {
        {0xFF, 0xFE, 0xFF, 0x01, 'a', 0},         // wide-string mark
        {0x05, 'a', 'b'},                         // 1-byte length past the end
        {0xFF, 0x00, 0x01, 'a'},                  // 16-bit length past the end
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},  // 4 GB announced
    };
    for (const Bytes& b : cases) {
        CArchive ar = Load(b);
        EXPECT_THROW(ar.ReadString(), CArchiveException);
    }
}

TEST(Archive, Counts)
{
    struct { uint32_t n; Bytes bytes; } cases[] = {
        {0, {0, 0}}, {0xFFFE, {0xFE, 0xFF}}, {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
        {0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0}}};
    for (const auto& c : cases) {
        CArchive out = CArchive::ForStoring();
        out.WriteCount(c.n);
        EXPECT_EQ(out.Bytes(), c.bytes) << c.n;
        // Room after the count for the elements it announces.
        CArchive in = Load(Cat({c.bytes, Bytes(c.n)}));
        EXPECT_EQ(in.ReadCount(), c.n);
    }
}

TEST(Archive, CountLargerThanTheRestIsRefused)
{
    struct { Bytes bytes; size_t minElement; bool ok; } cases[] = {
        {{3, 0, 1, 2, 3}, 1, true},
        {{4, 0, 1, 2, 3}, 1, false},
        {{2, 0, 1, 2, 3, 4}, 2, true},
        {{3, 0, 1, 2, 3, 4}, 2, false},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, 1, false},
        {{0xFF, 0xFF, 0x01}, 1, false},  // the 32-bit count itself cut short
    };
    for (const auto& c : cases) {
        CArchive ar = Load(c.bytes);
        if (c.ok)
            EXPECT_NO_THROW(ar.ReadCount(c.minElement));
        else
            EXPECT_THROW(ar.ReadCount(c.minElement), CArchiveException);
    }
}

// ---- Objects -------------------------------------------------------------------

// Three leaves: the first names the class (index 1, the object 2), the second
// refers to the class (object 3), the third refers back to the first object.
const Bytes kLeavesFirstRepeatedBackRef =
    Cat({U16(3), NewClass(1, "CTestLeaf"), U32(7), U16(0x8001), U32(8), U16(0x0002)});

// Two nodes, each with a leaf child; the second node's reference points back at the
// first node's leaf. Indexes: node class 1, node a 2, leaf class 3, leaf 4, node b 5,
// leaf 6.
const Bytes kNodesWithTwoClasses =
    Cat({U16(2), NewClass(2, "CTestNode"), {1, 'a'}, NewClass(1, "CTestLeaf"), U32(1), U16(0),
         U16(0x8001), {1, 'b'}, U16(0x8003), U32(2), U16(0x0004)});

TEST(Archive, FirstAndRepeatedClassWithBackReference)
{
    CTestLeaf a(7), b(8);
    CArchive out = CArchive::ForStoring();
    out.WriteCount(3);
    out.WriteObject(&a);
    out.WriteObject(&b);
    out.WriteObject(&a);
    EXPECT_EQ(out.Bytes(), kLeavesFirstRepeatedBackRef);

    CArchive in = Load(kLeavesFirstRepeatedBackRef);
    ObjectList list = ReadObjectList(in);
    ASSERT_EQ(list.items.size(), 3u);
    ASSERT_EQ(list.owned.size(), 2u);
    EXPECT_EQ(static_cast<CTestLeaf*>(list.items[0])->m_value, 7);
    EXPECT_EQ(static_cast<CTestLeaf*>(list.items[1])->m_value, 8);
    EXPECT_EQ(list.items[2], list.items[0]);
}

// An owner may drop what it read at once (older records converted during a
// load): a later reference to the object, or to one read inside it, is refused
// instead of reaching freed memory.
TEST(Archive, ReferencesToOwnedObjectsAreRefused)
{
    CTestNode node;
    node.m_child = std::make_unique<CTestLeaf>(5);
    for (bool toChild : {false, true}) {
        SCOPED_TRACE(toChild ? "to its child" : "to the object");
        CArchive out = CArchive::ForStoring();
        out.WriteObject(&node);
        out.WriteObject(toChild ? node.m_child.get() : static_cast<const CObject*>(&node));
        CArchive in = Load(out.Bytes());
        delete in.ReadOwnedObject(&CTestNode::classInfo);
        EXPECT_THROW(in.ReadObject(), CArchiveException);
    }
}

TEST(Archive, ClassesAndObjectsShareOneIndex)
{
    CTestNode a, b;
    a.m_name = "a";
    a.m_child = std::make_unique<CTestLeaf>(1);
    b.m_name = "b";
    b.m_child = std::make_unique<CTestLeaf>(2);
    b.m_ref = a.m_child.get();
    CArchive out = CArchive::ForStoring();
    out.WriteCount(2);
    out.WriteObject(&a);
    out.WriteObject(&b);
    EXPECT_EQ(out.Bytes(), kNodesWithTwoClasses);

    CArchive in = Load(kNodesWithTwoClasses);
    ObjectList list = ReadObjectList(in);
    ASSERT_EQ(list.items.size(), 2u);
    auto* na = static_cast<CTestNode*>(list.items[0]);
    auto* nb = static_cast<CTestNode*>(list.items[1]);
    EXPECT_EQ(na->m_name, "a");
    EXPECT_EQ(na->m_schemaSeen, 2);
    EXPECT_EQ(static_cast<CTestLeaf*>(na->m_child.get())->m_value, 1);
    EXPECT_EQ(na->m_ref, nullptr);
    EXPECT_EQ(nb->m_name, "b");
    EXPECT_EQ(static_cast<CTestLeaf*>(nb->m_child.get())->m_value, 2);
    EXPECT_EQ(nb->m_ref, na->m_child.get());
    EXPECT_EQ(in.GetObjectSchema(), 0xFFFF);
}

TEST(Archive, EveryTruncationOfObjectFixturesFails)
{
    for (const Bytes* fixture : {&kLeavesFirstRepeatedBackRef, &kNodesWithTwoClasses})
        ExpectEveryTruncationFails(*fixture, [](CArchive& ar) { ReadObjectList(ar); });
}

TEST(Archive, BadTagsAreRefused)
{
    const Bytes leaf = Cat({NewClass(1, "CTestLeaf"), U32(7)});  // class 1, object 2
    struct { const char* what; Bytes bytes; } cases[] = {
        {"unknown class", Cat({U16(1), NewClass(1, "CNoSuch"), U32(0)})},
        {"wrong schema", Cat({U16(1), NewClass(3, "CTestLeaf"), U32(0)})},
        {"class tag naming an object", Cat({U16(2), leaf, U16(0x8002), U32(0)})},
        {"class tag of index 0", Cat({U16(1), U16(0x8000), U32(0)})},
        {"back-reference to a class", Cat({U16(2), leaf, U16(0x0001)})},
        {"back-reference ahead", Cat({U16(2), leaf, U16(0x0003)})},
        {"big class tag ahead", Cat({U16(2), leaf, U16(0x7FFF), U32(0x80000009)})},
        {"big back-reference ahead", Cat({U16(2), leaf, U16(0x7FFF), U32(0x7FFFFFFF)})},
        {"class name past the end", Cat({U16(1), U16(0xFFFF), U16(1), U16(200), Text("CTestLeaf")})},
    };
    for (const auto& c : cases) {
        CArchive ar = Load(c.bytes);
        EXPECT_THROW(ReadObjectList(ar), CArchiveException) << c.what;
        EXPECT_EQ(g_live, 0) << c.what;
    }
}

TEST(Archive, ExpectedClassIsEnforced)
{
    {
        CArchive ar = Load(Cat({NewClass(1, "CTestLeaf"), U32(7)}));
        std::unique_ptr<CObject> obj(ar.ReadObject(&CTestLeaf::classInfo));
        EXPECT_NE(obj, nullptr);
    }
    {
        CArchive ar = Load(Cat({NewClass(2, "CTestNode"), {0}, U16(0), U16(0)}));
        EXPECT_THROW(ar.ReadObject(&CTestLeaf::classInfo), CArchiveException);
    }
    {
        CArchive ar = Load(Cat({NewClass(1, "CTestLeaf"), U32(7), U16(2)}));
        std::unique_ptr<CObject> obj(ar.ReadObject(&CTestLeaf::classInfo));
        EXPECT_THROW(ar.ReadObject(&CTestNode::classInfo), CArchiveException);
    }
    EXPECT_EQ(g_live, 0);
}

TEST(Archive, VersionableClassReadsOlderSchemas)
{
    CTestVersioned v;
    CArchive out = CArchive::ForStoring();
    out.WriteObject(&v);
    EXPECT_EQ(out.Bytes(), Cat({NewClass(4, "CTestVersioned"), U32(0)}));  // the bit is not written

    CArchive in = Load(Cat({NewClass(3, "CTestVersioned"), U32(5), U16(0x8001), U32(6)}));
    std::unique_ptr<CObject> a(in.ReadObject()), b(in.ReadObject());
    EXPECT_EQ(static_cast<CTestVersioned*>(a.get())->m_schema, 3);
    EXPECT_EQ(static_cast<CTestVersioned*>(b.get())->m_schema, 3);
    EXPECT_EQ(static_cast<CTestVersioned*>(b.get())->m_value, 6);
}

TEST(Archive, DeepNestingIsRefusedWithoutLeaks)
{
    // Node inside node: the first names the class, the others refer to it.
    Bytes b = NewClass(2, "CTestNode");
    b.push_back(0);  // empty name
    for (int i = 0; i < 1000; ++i)
        b = Cat({b, U16(0x8001), {0}});
    CArchive ar = Load(b);
    EXPECT_THROW(ar.ReadObject(), CArchiveException);
    EXPECT_EQ(g_live, 0);
}

TEST(Archive, IndexesPastTheShortTagUseTheBigForm)
{
    // 40,000 leaves take indexes 2 to 40,001 after their class at 1.
    std::vector<CTestLeaf> leaves(40000);
    CTestNode n1, n2;
    CArchive out = CArchive::ForStoring();
    for (auto& l : leaves)
        out.WriteObject(&l);
    const size_t tail = out.Bytes().size();
    out.WriteObject(&leaves.back());  // back-reference to 40,001
    out.WriteObject(&n1);             // new class at 40,002, the node at 40,003
    out.WriteObject(&n2);             // class reference to 40,002
    const Bytes& bytes = out.Bytes();
    const Bytes expectTail = Cat({U16(0x7FFF), U32(40001), NewClass(2, "CTestNode"), {0}, U16(0), U16(0),
                                  U16(0x7FFF), U32(0x80000000u | 40002), {0}, U16(0), U16(0)});
    EXPECT_EQ(Bytes(bytes.begin() + tail, bytes.end()), expectTail);

    CArchive in = Load(bytes);
    std::vector<std::unique_ptr<CObject>> read;
    for (size_t i = 0; i < leaves.size(); ++i)
        read.emplace_back(in.ReadObject(&CTestLeaf::classInfo));
    EXPECT_EQ(in.ReadObject(), read.back().get());
    std::unique_ptr<CObject> r1(in.ReadObject(&CTestNode::classInfo));
    std::unique_ptr<CObject> r2(in.ReadObject(&CTestNode::classInfo));
    EXPECT_NE(r1, r2);
    EXPECT_EQ(in.Remaining(), 0u);
}

// Nodes with names of every length class, one far wider than the part of a file
// held at a time, and enough leaves that every value crosses a part's end somewhere.
void WriteManyObjects(CArchive& out)
{
    std::vector<CTestNode> nodes(600);
    std::vector<CTestLeaf> leaves;
    leaves.reserve(60000);  // a moved leaf would not count itself alive
    for (int i = 0; i < 60000; ++i)
        leaves.emplace_back(i * 7);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].m_name = std::string(i * 37 % 300 + (i == 5 ? 600000 : 0), static_cast<char>('a' + i % 26));
    for (auto& n : nodes)
        out.WriteObject(&n);
    for (auto& l : leaves)
        out.WriteOwnedObject(&l);
}

Bytes ManyObjects()
{
    CArchive out = CArchive::ForStoring();
    WriteManyObjects(out);
    return out.TakeBytes();
}

std::filesystem::path WriteTemp(const Bytes& bytes)
{
    const auto path = std::filesystem::temp_directory_path() / ("archive-test-" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

// Reads what ManyObjects wrote: the names' lengths and the leaves' values.
std::vector<int64_t> ReadManyObjects(CArchive& ar)
{
    std::vector<int64_t> seen;
    for (int i = 0; i < 600; ++i) {
        std::unique_ptr<CObject> n(ar.ReadObject(&CTestNode::classInfo));
        seen.push_back(static_cast<int64_t>(static_cast<CTestNode&>(*n).m_name.size()));
    }
    for (int i = 0; i < 60000; ++i) {
        std::unique_ptr<CObject> l(ar.ReadOwnedObject(&CTestLeaf::classInfo));
        seen.push_back(static_cast<CTestLeaf&>(*l).m_value);
    }
    return seen;
}

TEST(Archive, AFileIsReadPartByPartAsFromMemory)
{
    const Bytes bytes = ManyObjects();
    const auto path = WriteTemp(bytes);
    CArchive fromMemory = Load(bytes);
    CArchive fromFile = CArchive::ForLoadingFile(path, UINT64_MAX);
    EXPECT_EQ(fromFile.Remaining(), bytes.size());
    EXPECT_EQ(ReadManyObjects(fromFile), ReadManyObjects(fromMemory));
    EXPECT_EQ(fromFile.Remaining(), 0u);
    EXPECT_EQ(fromFile.Position(), bytes.size());
    EXPECT_THROW(fromFile.ReadByte(), CArchiveException);

    // Cut short on the disk, or while it is read: an unexpected end, no crash.
    WriteTemp(Bytes(bytes.begin(), bytes.end() - 3));
    CArchive cut = CArchive::ForLoadingFile(path, UINT64_MAX);
    EXPECT_THROW(ReadManyObjects(cut), CArchiveException);
    WriteTemp(bytes);
    CArchive shrinking = CArchive::ForLoadingFile(path, UINT64_MAX);
    std::filesystem::resize_file(path, bytes.size() / 2);
    EXPECT_THROW(ReadManyObjects(shrinking), CArchiveException);
    EXPECT_EQ(g_live, 0);

    EXPECT_THROW(CArchive::ForLoadingFile(path, bytes.size() / 2 - 1), CArchiveException);
    std::filesystem::remove(path);
    EXPECT_THROW(CArchive::ForLoadingFile(path, UINT64_MAX), CArchiveException);
}

// Read whole in one go, the file gives what it gives read part by part, and
// shares its bytes: a position is an offset into them, a view of them reads the
// same, and no read or seek gets past their end.
TEST(Archive, AFileReadWholeSharesItsBytes)
{
    const Bytes bytes = ManyObjects();
    const auto path = WriteTemp(bytes);
    CArchive whole = CArchive::ForLoadingWholeFile(path, UINT64_MAX);
    CArchive fromMemory = Load(bytes);
    ASSERT_NE(whole.SharedBytes(), nullptr);
    EXPECT_EQ(Bytes(whole.SharedBytes().get(), whole.SharedBytes().get() + bytes.size()), bytes);
    EXPECT_EQ(ReadManyObjects(whole), ReadManyObjects(fromMemory));
    EXPECT_THROW(whole.ReadByte(), CArchiveException);
    EXPECT_EQ(whole.PeekSpan(1), nullptr);

    CArchive view = CArchive::ForLoadingView(whole.SharedBytes().get(), bytes.size());
    CArchive again = Load(bytes);
    EXPECT_EQ(ReadManyObjects(view), ReadManyObjects(again));
    view.Seek(4);
    EXPECT_EQ(view.Position(), 4u);
    EXPECT_THROW(view.Seek(bytes.size() + 1), CArchiveException);
    EXPECT_EQ(CArchive::ForLoadingFile(path, UINT64_MAX).SharedBytes(), nullptr);

    EXPECT_THROW(CArchive::ForLoadingWholeFile(path, bytes.size() - 1), CArchiveException);
    std::filesystem::remove(path);
    EXPECT_THROW(CArchive::ForLoadingWholeFile(path, UINT64_MAX), CArchiveException);
}

// A record an owned object's reader takes itself keeps the tag rules of an
// owned object and its place among the indexes.
TEST(Archive, AnOwnedRecordKeepsTheTagRulesAndTheIndexes)
{
    CTestLeaf a(3), b(4);
    CArchive out = CArchive::ForStoring();
    out.WriteObject(&a);
    out.WriteObject(nullptr);
    out.WriteObject(&b);
    out.WriteObject(&b);  // a reference back
    CArchive in = Load(out.Bytes());
    std::vector<int32_t> values;
    const auto read = [&](CArchive& ar) { values.push_back(ar.ReadInt32()); };
    EXPECT_TRUE(in.ReadOwnedRecord(&CTestLeaf::classInfo, read));
    EXPECT_FALSE(in.ReadOwnedRecord(&CTestLeaf::classInfo, read));
    EXPECT_TRUE(in.ReadOwnedRecord(&CTestLeaf::classInfo, read));
    EXPECT_THROW(in.ReadOwnedRecord(&CTestLeaf::classInfo, read), CArchiveException);
    EXPECT_EQ(values, (std::vector<int32_t>{3, 4}));

    CArchive other = Load(out.Bytes());
    EXPECT_THROW(other.ReadOwnedRecord(&CTestNode::classInfo, read), CArchiveException);
}

// A store handed on part by part (to a file as it is made) writes the bytes an
// archive held whole would; a part the sink refuses fails the store, and nothing
// more is handed on.
TEST(Archive, AStoreHandedOnPartByPartWritesTheSameBytes)
{
    Bytes handed;
    size_t parts = 0;
    const auto take = [&](const uint8_t* p, size_t n) {
        handed.insert(handed.end(), p, p + n);
        ++parts;
        return true;
    };
    EXPECT_TRUE(CArchive::StoreTo(take, WriteManyObjects));
    EXPECT_EQ(handed, ManyObjects());
    EXPECT_GT(parts, 2u);

    size_t calls = 0;
    EXPECT_FALSE(CArchive::StoreTo([&](const uint8_t*, size_t) { return ++calls < 2; }, WriteManyObjects));
    EXPECT_EQ(calls, 2u);
    EXPECT_FALSE(CArchive::StoreTo(take, [](CArchive&) { throw CArchiveException("stopped"); }));
}

// Read into an object the caller made (an item of an array's own storage): the
// object's own class only, and never a reference to one read before.
TEST(Archive, AnOwnedObjectIsReadIntoTheCallersObject)
{
    CTestLeaf a(3), b(4);
    CArchive out = CArchive::ForStoring();
    for (const CObject* obj : {static_cast<const CObject*>(&a), static_cast<const CObject*>(nullptr),
                               static_cast<const CObject*>(&b), static_cast<const CObject*>(&b)})
        out.WriteObject(obj);
    CArchive in = Load(out.Bytes());
    CTestLeaf into;
    EXPECT_TRUE(in.ReadOwnedObjectInto(into));
    EXPECT_EQ(into.m_value, 3);
    EXPECT_FALSE(in.ReadOwnedObjectInto(into));  // the null tag
    EXPECT_EQ(into.m_value, 3);
    EXPECT_TRUE(in.ReadOwnedObjectInto(into));
    EXPECT_EQ(into.m_value, 4);
    EXPECT_THROW(in.ReadOwnedObjectInto(into), CArchiveException);

    CArchive other = Load(out.Bytes());
    CTestNode node;
    EXPECT_THROW(other.ReadOwnedObjectInto(node), CArchiveException);
}

TEST(Archive, AnOwnedObjectIsWrittenAsAnObjectMetTheFirstTime)
{
    CTestLeaf a(1), b(2);
    CArchive owned = CArchive::ForStoring();
    CArchive plain = CArchive::ForStoring();
    for (CArchive* ar : {&owned, &plain}) {
        ar->WriteObject(&a);
        ar->WriteObject(nullptr);
    }
    owned.WriteOwnedObject(&b);
    plain.WriteObject(&b);
    owned.WriteOwnedObject(nullptr);
    plain.WriteObject(nullptr);
    EXPECT_EQ(owned.Bytes(), plain.Bytes());
}

TEST(Archive, DirectionIsChecked)
{
    CArchive out = CArchive::ForStoring();
    EXPECT_THROW(out.ReadUInt32(), CArchiveException);
    CArchive in = Load({});
    EXPECT_THROW(in.WriteUInt32(1), CArchiveException);
}

}  // namespace
