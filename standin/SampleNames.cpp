/*
 * Picks Chinese names, phone numbers, departments and duties for the sample telephone from fixed
 * tables, using the caller's Random. Each name character is paired with its pinyin, so that Person
 * can build the initials along with the name. The tables are function-local statics, built on
 * first use and returned by reference, so they live for the whole program.
 */
#include "standin/SampleNames.h"

#include <cctype>

namespace Standin::SampleNames {
namespace {

// One name character, or a compound surname, with the pinyin that gives its initial.
struct Syllable {
    const char* text;
    const char* pinyin;
};

const std::vector<Syllable>& Surnames()
{
    // The last three surnames have two characters but one pinyin word, so each adds a single
    // initial.
    static const std::vector<Syllable> table = {
        {"王", "wang"},  {"李", "li"},   {"张", "zhang"},    {"刘", "liu"},    {"陈", "chen"},    {"杨", "yang"},
        {"黄", "huang"}, {"赵", "zhao"}, {"吴", "wu"},       {"周", "zhou"},   {"徐", "xu"},      {"孙", "sun"},
        {"马", "ma"},    {"朱", "zhu"},  {"胡", "hu"},       {"郭", "guo"},    {"何", "he"},      {"高", "gao"},
        {"林", "lin"},   {"罗", "luo"},  {"郑", "zheng"},    {"梁", "liang"},  {"谢", "xie"},     {"宋", "song"},
        {"唐", "tang"},  {"许", "xu"},   {"韩", "han"},      {"冯", "feng"},   {"邓", "deng"},    {"曹", "cao"},
        {"彭", "peng"},  {"曾", "zeng"}, {"肖", "xiao"},     {"田", "tian"},   {"董", "dong"},    {"袁", "yuan"},
        {"潘", "pan"},   {"于", "yu"},   {"蒋", "jiang"},    {"蔡", "cai"},    {"杜", "du"},      {"叶", "ye"},
        {"程", "cheng"}, {"苏", "su"},   {"魏", "wei"},      {"吕", "lv"},     {"丁", "ding"},    {"任", "ren"},
        {"沈", "shen"},  {"姚", "yao"},  {"欧阳", "ouyang"}, {"司马", "sima"}, {"诸葛", "zhuge"},
    };
    return table;
}

const std::vector<Syllable>& GivenNames()
{
    // The list ends with 昞, so random names can also hold the character used by
    // PersonWithBackslashByte.
    static const std::vector<Syllable> table = {
        {"伟", "wei"},  {"芳", "fang"}, {"娜", "na"},   {"敏", "min"},  {"静", "jing"}, {"丽", "li"},   {"强", "qiang"},
        {"磊", "lei"},  {"军", "jun"},  {"洋", "yang"}, {"勇", "yong"}, {"艳", "yan"},  {"杰", "jie"},  {"娟", "juan"},
        {"涛", "tao"},  {"明", "ming"}, {"超", "chao"}, {"秀", "xiu"},  {"霞", "xia"},  {"平", "ping"}, {"刚", "gang"},
        {"桂", "gui"},  {"英", "ying"}, {"华", "hua"},  {"玉", "yu"},   {"兰", "lan"},  {"建", "jian"}, {"国", "guo"},
        {"文", "wen"},  {"辉", "hui"},  {"鹏", "peng"}, {"宇", "yu"},   {"浩", "hao"},  {"婷", "ting"}, {"雪", "xue"},
        {"琳", "lin"},  {"晨", "chen"}, {"欣", "xin"},  {"怡", "yi"},   {"子", "zi"},   {"涵", "han"},  {"博", "bo"},
        {"思", "si"},   {"佳", "jia"},  {"嘉", "jia"},  {"志", "zhi"},  {"海", "hai"},  {"峰", "feng"}, {"红", "hong"},
        {"燕", "yan"},  {"波", "bo"},   {"斌", "bin"},  {"宁", "ning"}, {"凯", "kai"},  {"瑞", "rui"},  {"琪", "qi"},
        {"颖", "ying"}, {"璐", "lu"},   {"蕾", "lei"},  {"昞", "bing"},
    };
    return table;
}

// Only the first letter counts: 欧阳 gives O, not OY.
char Initial(const char* pinyin)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(pinyin[0])));
}

} // namespace

PersonName Person(Random& random)
{
    const Syllable& surname = random.Pick(Surnames());
    PersonName person{surname.text, std::string(1, Initial(surname.pinyin))};
    // Most given names have two characters, some one.
    const int length = random.Chance(0.7) ? 2 : 1;
    // For example, 张 with 伟 and 明 gives 张伟明 and ZWM, and 欧阳 with 明 gives 欧阳明 and OM.
    for (int i = 0; i < length; ++i) {
        const Syllable& given = random.Pick(GivenNames());
        person.name += given.text;
        person.initials += Initial(given.pinyin);
    }
    return person;
}

// Fixed, and it draws nothing from the Random, so the first card takes no draws of its own.
PersonName PersonWithBackslashByte()
{
    return {"赵昞", "ZB"};
}

const std::vector<Department>& Departments()
{
    // Several leaves share a level2, and some have an empty level3, so a department may stop at
    // the second level.
    static const std::vector<Department> table = {
        {"总部", "总经理办公室", ""},       {"总部", "财务部", "会计组"},           {"总部", "财务部", "资金组"},
        {"总部", "人力资源部", "招聘组"},   {"总部", "人力资源部", "培训组"},       {"总部", "行政部", ""},
        {"研发中心", "软件部", "平台组"},   {"研发中心", "软件部", "应用组"},       {"研发中心", "硬件部", "电路组"},
        {"研发中心", "硬件部", "结构组"},   {"研发中心", "测试部", "系统测试组"},   {"华东分公司", "销售部", "上海组"},
        {"华东分公司", "销售部", "杭州组"}, {"华东分公司", "技术支持部", ""},       {"华南分公司", "销售部", "广州组"},
        {"华南分公司", "销售部", "深圳组"}, {"华南分公司", "客户服务部", "热线组"},
    };
    return table;
}

const std::vector<std::string>& Duties()
{
    static const std::vector<std::string> table = {"总监", "经理", "副经理", "主管", "工程师",   "高级工程师",
                                                   "专员", "助理", "会计",   "出纳", "销售代表", "客服代表"};
    return table;
}

std::string MobileNumber(Random& random)
{
    static const std::vector<std::string> prefixes = {"130", "131", "133", "135", "136", "137", "138",
                                                      "139", "150", "151", "158", "159", "186", "189"};
    // Every listed prefix has three digits, so eight random digits follow to reach 11.
    std::string number = random.Pick(prefixes);
    while (number.size() < 11)
        number += static_cast<char>('0' + random.Below(10));
    return number;
}

std::string LandlineNumber(Random& random)
{
    static const std::vector<std::string> areas = {"010", "021", "020", "0755", "0571", "025"};
    // Area codes have three or four digits. Then one digit from 2 to 8 follows, if Below(7) yields
    // 0 to 6, and seven more, giving 11 or 12 digits in all; for example, 010 plus 8 digits.
    std::string number = random.Pick(areas);
    number += static_cast<char>('2' + random.Below(7));
    for (int i = 0; i < 7; ++i)
        number += static_cast<char>('0' + random.Below(10));
    return number;
}

} // namespace Standin::SampleNames
