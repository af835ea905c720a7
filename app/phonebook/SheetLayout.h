#pragma once

#include <array>

// Header texts of row 1 of the phone-book sheets, in the column order the writers use. The
// readers find columns by these texts, so the templates carry exactly them.
namespace SheetLayout {

constexpr std::array<const wchar_t*, 4> ContactHeaders = {L"姓名", L"简称", L"号码", L"群组"};

constexpr std::array<const wchar_t*, 9> GroupHeaders = {L"姓名",     L"手机1",    L"手机2",    L"直线", L"内线",
                                                        L"一级部门", L"二级部门", L"三级部门", L"职务"};

// The pages' texts on making a group sheet by hand name the first mobile column so; the
// readers take it for "手机1".
constexpr const wchar_t* GroupMobileAlias = L"手机";

} // namespace SheetLayout
