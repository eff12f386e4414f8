// Reads the resources back from the built Quillcast.dll: the settings dialog template, the
// string table and the version block.
#include "build_config.h"
#include "ui/resource_ids.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t dllPath[] = L"" QUILLCAST_DLL_PATH;

class DataFileModule {
public:
    DataFileModule()
        : module_(LoadLibraryExW(dllPath, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~DataFileModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    DataFileModule(const DataFileModule&) = delete;
    DataFileModule& operator=(const DataFileModule&) = delete;

    [[nodiscard]] HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

std::vector<std::uint8_t> resourceBytes(HMODULE module, int id, LPCWSTR type)
{
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info)
        return {};
    HGLOBAL handle = LoadResource(module, info);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(handle));
    return std::vector<std::uint8_t>(data, data + SizeofResource(module, info));
}

// Walks an extended dialog template.
class TemplateReader {
public:
    explicit TemplateReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint16_t word() { return read<std::uint16_t>(); }
    std::uint32_t dword() { return read<std::uint32_t>(); }
    std::int16_t coordinate() { return read<std::int16_t>(); }
    std::uint8_t byte() { return read<std::uint8_t>(); }

    std::wstring text()
    {
        std::wstring result;
        for (wchar_t c = static_cast<wchar_t>(word()); c != 0; c = static_cast<wchar_t>(word()))
            result.push_back(c);
        return result;
    }

    // A name, or an ordinal written as "#n".
    std::wstring nameOrOrdinal()
    {
        if (peekWord() == 0xFFFF) {
            word();
            return L"#" + std::to_wstring(word());
        }
        return text();
    }

    void skip(std::size_t count) { offset_ += count; }
    void alignToDword() { offset_ = (offset_ + 3) & ~std::size_t{3}; }
    [[nodiscard]] bool fits(std::size_t count) const { return offset_ + count <= bytes_.size(); }

private:
    template <typename T> T read()
    {
        T value{};
        if (fits(sizeof(T)))
            std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }
    std::uint16_t peekWord()
    {
        const std::size_t at = offset_;
        const std::uint16_t value = word();
        offset_ = at;
        return value;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t offset_ = 0;
};

struct ControlEntry {
    std::wstring kind;
    int id;
    std::wstring text;
    int x, y, width, height;
    DWORD style;
    DWORD exStyle;
};

std::wstring kindOfClass(const std::wstring& windowClass)
{
    if (windowClass == L"#128" || _wcsicmp(windowClass.c_str(), L"Button") == 0)
        return L"Button";
    if (windowClass == L"#129" || _wcsicmp(windowClass.c_str(), L"Edit") == 0)
        return L"Edit";
    if (windowClass == L"#130" || _wcsicmp(windowClass.c_str(), L"Static") == 0)
        return L"Static";
    if (windowClass == L"#133" || _wcsicmp(windowClass.c_str(), L"ComboBox") == 0)
        return L"ComboBox";
    if (_wcsicmp(windowClass.c_str(), L"SysLink") == 0)
        return L"SysLink";
    return windowClass;
}

std::wstring link(const wchar_t* url, const wchar_t* label)
{
    return std::wstring(L"<a href=\"") + url + L"\">" + label + L"</a>";
}

constexpr DWORD child = WS_CHILD | WS_VISIBLE;
constexpr DWORD pushButton = child | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD checkBox = child | BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD groupBox = child | BS_GROUPBOX;
constexpr DWORD label = child | SS_LEFT | WS_GROUP;
constexpr DWORD formatBox = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

std::vector<ControlEntry> expectedControls()
{
    using quillcast::build::developerPortalUrl;
    using quillcast::build::settingsDocsUrl;
    return {
        {L"Button", 2, L"Cancel", 188, 266, 41, 14, pushButton, 0},
        {L"Button", 1, L"Accept", 234, 266, 45, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
        {L"Button", 1009, L"Reset", 4, 266, 42, 14, pushButton, 0},
        {L"SysLink", 1018, link(settingsDocsUrl, L"Help"), 52, 268, 60, 12, child | WS_TABSTOP, 0},
        {L"Static", 0, L"Custom Application id:", 10, 16, 72, 8, label, 0},
        {L"Edit", 1003, L"", 95, 15, 178, 13, formatBox | ES_NUMBER, 0},
        {L"Button", 1007, L"Enable rich presence", 15, 165, 116, 10, checkBox, 0},
        {L"Button", 1012, L"Hide details", 144, 165, 124, 10, checkBox, 0},
        {L"Button", 1010, L"Show language icon", 15, 183, 115, 10, checkBox, 0},
        {L"Button", 1008, L"Hide state", 15, 201, 116, 10, checkBox, 0},
        {L"Button", -1, L"", 4, 4, 275, 46, groupBox, 0},
        {L"Button", -1, L"", 4, 155, 275, 84, groupBox, 0},
        {L"Button", -1, L"", 4, 52, 275, 101, groupBox, 0},
        {L"Edit", 1013, L"", 95, 96, 178, 13, formatBox, 0},
        {L"Static", -1, L"Details:", 10, 97, 25, 8, label, 0},
        {L"ComboBox", 1014, L"", 95, 65, 178, 30, child | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
         0},
        {L"Static", -1, L"Variables:", 10, 66, 32, 8, label, 0},
        {L"Edit", 1015, L"", 95, 115, 178, 13, formatBox, 0},
        {L"Static", -1, L"State:", 10, 117, 21, 8, label, 0},
        {L"Edit", 1017, L"", 95, 134, 178, 13, formatBox, 0},
        {L"Static", -1, L"Large text:", 10, 136, 50, 8, label, 0},
        {L"Static", -1, L"", 10, 84, 264, 1, child | SS_SUNKEN | WS_GROUP, 0},
        {L"SysLink", 1016, link(developerPortalUrl, L"Create Discord Application"), 95, 33, 178, 12,
         child | WS_TABSTOP | LWS_RIGHT, WS_EX_RIGHT},
        {L"Button", 1019, L"Button view repository ", 144, 201, 124, 10, checkBox, 0},
        {L"Button", 1020, L"Hide private files", 144, 182, 124, 10, checkBox, 0},
        {L"Button", 1011, L"Hide idle status", 15, 220, 116, 10, checkBox, 0},
    };
}

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(module_.get(), nullptr) << "cannot load " << QUILLCAST_DLL_PATH; }

    DataFileModule module_;
};

TEST_F(ResourceTest, SettingsDialogTemplateMatchesTheLayout)
{
    const std::vector<std::uint8_t> bytes = resourceBytes(module_.get(), IDD_SETTINGS, RT_DIALOG);
    ASSERT_FALSE(bytes.empty());
    TemplateReader reader(bytes);

    EXPECT_EQ(reader.word(), 1);      // dlgVer
    EXPECT_EQ(reader.word(), 0xFFFF); // signature of the extended template
    reader.dword();                   // help id
    EXPECT_EQ(reader.dword(), DWORD{WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT});
    EXPECT_EQ(reader.dword(), DWORD{WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                    DS_CENTER | DS_CONTEXTHELP | DS_SETFONT | DS_FIXEDSYS | DS_3DLOOK});
    const std::uint16_t count = reader.word();
    EXPECT_EQ(reader.coordinate(), 0);
    EXPECT_EQ(reader.coordinate(), 0);
    EXPECT_EQ(reader.coordinate(), 283);
    EXPECT_EQ(reader.coordinate(), 284);
    EXPECT_EQ(reader.nameOrOrdinal(), L""); // no menu
    EXPECT_EQ(reader.nameOrOrdinal(), L""); // the standard dialog class
    EXPECT_EQ(reader.text(), L"Quillcast");
    EXPECT_EQ(reader.word(), 8);   // points
    EXPECT_EQ(reader.word(), 400); // weight
    EXPECT_EQ(reader.byte(), 0);   // not italic
    reader.byte();                 // character set
    EXPECT_EQ(reader.text(), L"MS Shell Dlg");

    const std::vector<ControlEntry> expected = expectedControls();
    ASSERT_EQ(count, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("control #" + std::to_string(i + 1));
        reader.alignToDword();
        ASSERT_TRUE(reader.fits(24));
        ControlEntry actual;
        reader.dword(); // help id
        actual.exStyle = reader.dword();
        actual.style = reader.dword();
        actual.x = reader.coordinate();
        actual.y = reader.coordinate();
        actual.width = reader.coordinate();
        actual.height = reader.coordinate();
        actual.id = static_cast<int>(reader.dword());
        actual.kind = kindOfClass(reader.nameOrOrdinal());
        actual.text = reader.nameOrOrdinal();
        reader.skip(reader.word()); // creation data

        const ControlEntry& want = expected[i];
        EXPECT_EQ(actual.kind, want.kind);
        EXPECT_EQ(actual.id, want.id);
        EXPECT_EQ(actual.text, want.text);
        EXPECT_EQ(actual.x, want.x);
        EXPECT_EQ(actual.y, want.y);
        EXPECT_EQ(actual.width, want.width);
        EXPECT_EQ(actual.height, want.height);
        EXPECT_EQ(actual.style, want.style) << std::hex << actual.style << " instead of " << want.style;
        EXPECT_EQ(actual.exStyle, want.exStyle);
    }
}

TEST_F(ResourceTest, StringTableHoldsTheTooltipsAndMessages)
{
    struct Entry {
        UINT id;
        std::wstring text;
    };
    const Entry entries[] = {
        {101, L"Enable or disable rich presence in discord"},
        {102, L"The discord application ID. The length of the ID must be 17-19 digits and must not contain "
              L"letters or any other character that is not a number."},
        {103, L"Hide state of the file being edited"},
        {104, L"Hide details of the file being edited"},
        {105, L"Shows the icon of the programming language that is being applied to the file that is being "
              L"edited"},
        {107, L"Enable a button that redirects the user to the remote repository"},
        {108, L"Assign all default values including application id. Press accept to save the changes"},
        {109, L"All variables for details and state"},
        {110, L"File details in the rich presence"},
        {111, L"State of the file in the rich presence"},
        {112, quillcast::build::developerPortalUrl},
        {113, L"Format can only contain ANSI and Extended ANSI characters"},
        {114, L"The ID entered is invalid. The ID must be 17-19 digits"},
        {115, L"Extra info file details in the rich presence"},
        {116, quillcast::build::docsUrl},
        {117, L"Hide private files from a workspace based on gitignore file"},
        {118, L"Hide the idle status after a certain amount of time has passed"},
    };
    for (const Entry& entry : entries) {
        wchar_t buffer[512] = {};
        const int length = LoadStringW(module_.get(), entry.id, buffer, 512);
        EXPECT_EQ(std::wstring(buffer, static_cast<std::size_t>(length)), entry.text)
            << "string " << entry.id;
    }
    wchar_t unused[512] = {};
    EXPECT_EQ(LoadStringW(module_.get(), 106, unused, 512), 0);
}

TEST_F(ResourceTest, TheTwoAddressesAreDistinctWebAddresses)
{
    const std::wstring portal = quillcast::build::developerPortalUrl;
    const std::wstring docs = quillcast::build::docsUrl;
    const std::wstring settingsDocs = quillcast::build::settingsDocsUrl;
    for (const std::wstring& url : {portal, docs, settingsDocs})
        EXPECT_EQ(url.rfind(L"https://", 0), 0u) << std::string(url.begin(), url.end());
    EXPECT_NE(docs, settingsDocs);
}

TEST(VersionResourceTest, VersionBlockDescribesTheDll)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(dllPath, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(dllPath, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    ASSERT_GE(fixedSize, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(fixed->dwFileVersionLS, (711u << 16) | 1u);
    EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(fixed->dwProductVersionLS, (711u << 16) | 1u);
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileOS, DWORD{VOS_NT_WINDOWS32});
    EXPECT_EQ(fixed->dwFileType, DWORD{VFT_UNKNOWN});

    struct Value {
        const wchar_t* name;
        const wchar_t* text;
    };
    const Value values[] = {
        {L"FileDescription", L"Quillcast"},      {L"FileVersion", L"2.1.711.1"},
        {L"ProductVersion", L"2.1.711.1"},       {L"InternalName", L"Quillcast.dll"},
        {L"OriginalFilename", L"Quillcast.dll"}, {L"ProductName", L"Quillcast"},
    };
    for (const Value& value : values) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + value.name;
        wchar_t* text = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
            << std::string(path.begin(), path.end());
        EXPECT_STREQ(text, value.text);
    }

    DWORD* translation = nullptr;
    UINT translationSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &translationSize));
    ASSERT_EQ(translationSize, sizeof(DWORD));
    EXPECT_EQ(LOWORD(*translation), 0x0409);
    EXPECT_EQ(HIWORD(*translation), 1200);
}

} // namespace
