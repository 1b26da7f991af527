// "ExecSQL": the statement in the option "SQL", of the form
//   select COLUMNS from TABLE [where NAME OP VALUE [and|or NAME OP VALUE]...]
//        [limit N[,M]] [;]
// with COLUMNS "*", "count(*)" or names separated by commas, OP one of
// = != <> > < >= <= in, not in, like, not like, regexp, and VALUE a
// 'quoted' text ('' inside for a quote), a bare word or number, or for in
// a parenthesised list. Keywords are matched without regard to letter case.
// The statement becomes a "Select" request on its table and is dispatched
// as one, so every table's select answers statements too.
#include <cctype>

#include "sim/zc_sim_table.h"
#include "sim/zc_sim_table_filter.h"

namespace zcsim {
namespace {

// Statements longer than 64 KiB are refused before tokenizing.
constexpr size_t kMaxStatement = 64 * 1024;

struct Token {
    std::string text;
    // A quoted token is never taken as a keyword or symbol, so 'where' in quotes is a value.
    bool quoted = false;
};

bool is_special(char c) { return c == '=' || c == '!' || c == '<' || c == '>' || c == '(' || c == ')' || c == ','; }

// Splits the statement into words, quoted texts and symbols. Whitespace and semicolons only
// separate tokens, so a ';' anywhere is dropped. Returns false only for a quote that is never
// closed.
bool tokenize(const std::string& sql, std::vector<Token>& out) {
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == ';') {
            ++i;
        } else if (c == '\'' || c == '"') {
            Token t{{}, true};
            for (++i;; ++i) {
                if (i >= sql.size()) return false;
                // A doubled quote character inside a quoted text stands for one quote, so 'it''s'
                // gives it's.
                if (sql[i] == c && i + 1 < sql.size() && sql[i + 1] == c) {
                    t.text += c;
                    ++i;
                } else if (sql[i] == c) {
                    ++i;
                    break;
                } else {
                    t.text += sql[i];
                }
            }
            out.push_back(std::move(t));
        } else if (is_special(c)) {
            // The two-character operators are !=, <=, >= and <>. A lone '!' becomes its own token,
            // which op() then rejects.
            size_t n = (c == '!' || c == '<' || c == '>') && i + 1 < sql.size() && (sql[i + 1] == '=' || (c == '<' && sql[i + 1] == '>')) ? 2 : 1;
            out.push_back({sql.substr(i, n)});
            i += n;
        } else {
            size_t j = i;
            while (j < sql.size() && !std::isspace(static_cast<unsigned char>(sql[j])) && !is_special(sql[j]) &&
                   sql[j] != '\'' && sql[j] != '"' && sql[j] != ';')
                ++j;
            out.push_back({sql.substr(i, j - i)});
            i = j;
        }
    }
    return true;
}

// Compares case-insensitively against a lower-case word. The whole token must match, so "selects"
// is not "select".
bool is_word(const Token& t, const char* word) {
    if (t.quoted) return false;
    size_t n = 0;
    for (; word[n]; ++n)
        if (n >= t.text.size() || std::tolower(static_cast<unsigned char>(t.text[n])) != word[n]) return false;
    return n == t.text.size();
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    bool parse(TableRequest& out) {
        // Each step advances at_. The final check rejects any tokens left over after the limit
        // clause.
        return word("select") && columns(out) && word("from") && table(out) && where(out) && limit(out) &&
               at_ == t_.size();
    }

private:
    const Token* peek() const { return at_ < t_.size() ? &t_[at_] : nullptr; }
    bool word(const char* w) {
        if (!peek() || !is_word(*peek(), w)) return false;
        ++at_;
        return true;
    }
    bool symbol(const char* s) {
        if (!peek() || peek()->quoted || peek()->text != s) return false;
        ++at_;
        return true;
    }
    bool columns(TableRequest& out) {
        do {
            if (!peek() || peek()->quoted) return false;
            std::string name = t_[at_++].text;
            // count becomes count(*) only when (, * and ) follow. A column named count on its own
            // fails the parse.
            if (is_word({name}, "count")) {
                if (!(symbol("(") && symbol("*") && symbol(")"))) return false;
                name = "count(*)";
            }
            out.columns.push_back({name, kValNull});
        } while (symbol(","));
        // has_table makes projection use these names instead of returning every column.
        out.has_table = true;
        return true;
    }
    bool table(TableRequest& out) {
        if (!peek() || peek()->quoted) return false;
        out.options["Table"] = t_[at_++].text;
        return true;
    }
    bool op(int& code) {
        // Codes 0 to 5 follow this array's order, and <> maps to 1 like !=. in, not in, like, not
        // like and regexp take codes 6 to 10. Each code is stored as the filter's op.
        static const char* const symbols[] = {"=", "!=", ">", "<", ">=", "<="};
        for (int i = 0; i < 6; ++i)
            if (symbol(symbols[i])) return code = i, true;
        if (symbol("<>")) return code = 1, true;
        // not is consumed before in or like is checked, so not regexp and not on its own fail.
        const bool negated = word("not");
        if (word("in")) return code = negated ? 7 : 6, true;
        if (word("like")) return code = negated ? 9 : 8, true;
        if (!negated && word("regexp")) return code = 10, true;
        return false;
    }
    bool value(int code, std::string& out) {
        // An in list is rewritten with each item quoted, so in (1, 'x') becomes ('1','x').
        if (code == 6 || code == 7) {
            if (!symbol("(")) return false;
            out = "(";
            do {
                // An unquoted token starting with a symbol character, such as ) or a comma, cannot
                // be a value, so an empty list fails.
                if (!peek() || (!peek()->quoted && is_special(peek()->text[0]))) return false;
                out += (out.size() > 1 ? ",'" : "'") + t_[at_++].text + "'";
            } while (symbol(","));
            out += ")";
            return symbol(")");
        }
        if (!peek() || (!peek()->quoted && is_special(peek()->text[0]))) return false;
        out = "'" + t_[at_++].text + "'";
        return true;
    }
    // relation 0 joins a filter to the one before it by and, and 1 joins it by or. The first
    // filter gets 0.
    bool where(TableRequest& out) {
        if (!word("where")) return true;
        int relation = 0;
        for (;;) {
            TableFilter f;
            if (!peek() || peek()->quoted) return false;
            f.name = t_[at_++].text;
            if (!op(f.op) || !value(f.op, f.value)) return false;
            f.relation = relation;
            out.filters.push_back(std::move(f));
            if (word("and")) relation = 0;
            else if (word("or")) relation = 1;
            else return true;
        }
    }
    bool limit(TableRequest& out) {
        if (!word("limit")) return true;
        if (!peek() || peek()->quoted) return false;
        // The limit text is kept as written, for example "5,10" for skip 5 and keep 10.
        // parse_limit checks the numbers later.
        std::string text = t_[at_++].text;
        if (symbol(",")) {
            if (!peek() || peek()->quoted) return false;
            text += "," + t_[at_++].text;
        }
        out.options["Limit"] = text;
        return true;
    }

    std::vector<Token> t_;
    size_t at_ = 0;
};

TableResponse exec_sql(TableContext& ctx, const TableRequest& req, const TableRegistry& registry) {
    const std::string sql = req.text("SQL");
    std::vector<Token> tokens;
    TableRequest select;
    if (sql.size() > kMaxStatement || !tokenize(sql, tokens) || !Parser(std::move(tokens)).parse(select))
        return TableResponse::failure(kTableErrRequest, "bad SQL: \"" + sql.substr(0, 200) + "\"");
    select.options["Action"] = std::string("Select");
    // Reqid is copied so the inner dispatch stamps the same reqid on its answer.
    if (auto it = req.options.find("Reqid"); it != req.options.end()) select.options["Reqid"] = it->second;
    // A statement's own "Limit" wins over the request's.
    if (!select.options.count("Limit") && req.options.count("Limit")) select.options["Limit"] = req.options.at("Limit");
    return registry.dispatch(ctx, select);
}

}  // namespace

// The handler is registered under an empty table, so dispatch reaches it for ExecSQL on any table
// name, even one that no other handler knows.
void register_table_sql(TableRegistry& registry) { registry.add("", "ExecSQL", exec_sql); }

}  // namespace zcsim
