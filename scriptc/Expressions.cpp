// The expression compilers. Code is emitted left operand first; an operator
// found after it is inserted in front (prefix form), and an attempt that does
// not compile is truncated away so the caller can try its next alternative.
#include "scriptc/HScriptCompiler.h"
#include "framework/ScopedValue.h"

// Declared ahead because CompileNumericExpression calls it for its operands while its definition
// comes after. It is a free function and not a member, hence the compiler object as first
// parameter.
static bool CompileNumericOperand(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);

// The caller has to count its own level before it asks. The bool, numeric and string compilers all
// count in the same m_nesting, so a mix of the three is limited as a whole. On false they return
// true, which keeps the text from being tried again as another form.
bool HSCRIPT_COMPILER::WithinNesting(HCOMPILE_STATE& s, const HSOURCE_CURSOR& cursor)
{
    // The limit itself is still allowed; the first level above it is refused.
    if (m_nesting <= kMaxNesting) return true;
    if (!s.failed) Report(s, cursor, u"Expressions or blocks nested too deeply\r\n");
    return false;
}

// bool-expr: ( ( bool-expr ) | NOT bool-expr | TRUE | FALSE | built-in | variable | comparison ) [AND | OR bool-expr]
bool HSCRIPT_COMPILER::CompileBoolExpression(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // A failure that stands on entry gives false, while one that happens further down gives true.
    // Callers therefore have to look at s.failed before they read the result as match or no match.
    if (s.failed) return false;
    // Has to be a named local, so that it lives until the function returns and covers the
    // recursive calls.
    const ScopedCount nesting(m_nesting);
    if (!WithinNesting(s, cursor)) return true;
    // The place where AND or OR is inserted later, and the length to which a failed attempt is cut
    // back.
    const uint32_t start = s.program.CodeLength();
    // The attempts move this copy. The caller's cursor is changed only when the expression stands,
    // or by the comparison compilers.
    HSOURCE_CURSOR copy = cursor;
    bool compiled = false;
    if (Keyword(s, copy, u"(")) {
        if (CompileBoolExpression(s, copy)) {
            if (!Keyword(s, copy, u")") && !s.failed)
                Report(s, copy, u"Didn't find matching ')' for '(' in boolean command\r\n");
            compiled = true;
        }
    } else if (Keyword(s, copy, u"NOT")) {
        // NOT comes before its operand in the source too, so it needs no insertion. The operand is
        // a whole bool-expr: NOT a AND b compiles to NOT, AND, a, b, which negates the result of
        // the AND.
        Emit(s, OP_NOT, NOT_BOOL);
        compiled = CompileBoolExpression(s, copy);
    } else if (Keyword(s, copy, u"TRUE")) {
        Emit(s, OP_BOOL_CONST, CONST_TRUE);
        compiled = true;
    } else if (Keyword(s, copy, u"FALSE")) {
        Emit(s, OP_BOOL_CONST, CONST_FALSE);
        compiled = true;
    } else {
        compiled = TrySlots(BoolBuiltinSlots(), s, copy) ||
                   CompileVariableReference(s, copy, SYM_BOOL, false, false, false, 0, 0, false, 0);
    }
    // Checked before the fallback, so that an error already found is not followed by an attempt at
    // a comparison.
    if (s.failed) return true;
    if (!compiled) {
        // A comparison stands only where the cursor's last keyword is "(".
        TruncateTo(s, start);
        // Starts again from the untouched cursor, as the copy may have moved past a "(" or NOT.
        return CompileNumberComparison(s, cursor) || CompileStringComparison(s, cursor, SC_STR_DEFAULT);
    }
    // AND and OR share one priority and group to the right. The right operand
    // is compiled first and the operator inserted once it stands, so a right
    // operand that is not there leaves no trace.
    for (const auto& [word, sub] : {std::pair{u"AND", LOGIC_AND}, std::pair{u"OR", LOGIC_OR}}) {
        // A further copy, so that a word without a right operand is left unread in the source.
        HSOURCE_CURSOR right = copy;
        if (!Keyword(s, right, word)) continue;
        if (CompileBoolExpression(s, right)) {
            // For a AND b OR c the recursion has already made OR, b, c of the right side.
            // Inserting AND at the start gives AND, a, OR, b, c, which is a AND (b OR c).
            InsertBefore(s, start, OP_LOGIC, sub);
            copy = std::move(right);
        }
        // One operator is enough here, because the recursion for the right operand has taken any
        // further ones.
        break;
    }
    cursor = std::move(copy);
    return true;
}

// int-expr: ( ( int-expr ) | operand ) {+ | - | & | "|" | ^ | * | / ( ( int-expr ) | operand )}
bool HSCRIPT_COMPILER::CompileNumericExpression(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (s.failed) return false;
    const ScopedCount nesting(m_nesting);
    if (!WithinNesting(s, cursor)) return true;
    const uint32_t start = s.program.CodeLength();
    // Insertion points for the two priorities: the start of the left operand that the next
    // operator of that priority takes in.
    uint32_t additivePoint = start, multiplicativePoint = start;
    int level = 0;
    bool afterOperator = false;
    HSOURCE_CURSOR copy = cursor;
    for (;;) {
        // Taken anew on each pass, after the last insertion has shifted the code behind it.
        const uint32_t operandStart = s.program.CodeLength();
        bool operand = false;
        HSOURCE_CURSOR inner = copy;
        if (Keyword(s, inner, u"(") && CompileNumericExpression(s, inner)) {
            if (!Keyword(s, inner, u")") && !s.failed)
                Report(s, inner, u"Didn't find matching ')' for '(' in number command\r\n");
            copy = std::move(inner);
            operand = true;
        } else if (!s.failed) {
            // Also reached when "(" matched but its content did not compile; the operand is then
            // tried from before the parenthesis.
            operand = CompileNumericOperand(*this, s, copy);
        }
        if (s.failed) {
            cursor = std::move(copy);
            return true;
        }
        if (!operand) {
            // The operator before this place is already in the code, so a missing operand is an
            // error here and not a mismatch. AND, OR and string "+" differ: they are inserted only
            // after the right side stands.
            if (afterOperator) {
                Report(s, copy, u"Missing numeric operand after numeric operator\r\n");
                cursor = std::move(copy);
                return true;
            }
            TruncateTo(s, start);
            return false;
        }
        struct Operator {
            const char16_t* text;
            uint8_t sub;
            int level;
        };
        // The bit operators share the priority of + and -, unlike in C: 1 | 2 + 3 groups as (1 |
        // 2) + 3 and gives 6.
        static const Operator operators[] = {
            {u"+", ARITH_ADD, 3}, {u"-", ARITH_SUB, 3}, {u"&", ARITH_AND, 3}, {u"|", ARITH_OR, 3},
            {u"^", ARITH_XOR, 3}, {u"*", ARITH_MUL, 4}, {u"/", ARITH_DIV, 4},
        };
        const Operator* found = nullptr;
        for (const Operator& op : operators) {
            if (Keyword(s, copy, op.text)) {
                found = &op;
                break;
            }
        }
        if (!found) break;
        if (found->level == 3) {
            // With operators of one level the point stays, which groups to the left: 1 - 2 - 3
            // becomes SUB, SUB, 1, 2, 3. After a multiplication it stays as well, so 1 * 2 + 3
            // becomes ADD, MUL, 1, 2, 3.
            if (level < 3) additivePoint = operandStart;
            // Falling back from 4 to 3 makes the next * or / choose a new insertion point; the old
            // one belongs to a finished product.
            level = 3;
            InsertBefore(s, additivePoint, OP_ARITH, found->sub);
        } else {
            // Coming from a lower level, the product begins at the operand just read: 1 + 2 * 3
            // has ADD, 1, 2 at this point and becomes ADD, 1, MUL, 2, 3.
            if (level < 4) multiplicativePoint = operandStart;
            level = 4;
            InsertBefore(s, multiplicativePoint, OP_ARITH, found->sub);
        }
        afterOperator = true;
    }
    cursor = std::move(copy);
    return true;
}

// operand: integer | [+ | - | ~] ( built-in | int-variable )
static bool CompileNumericOperand(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (s.failed) return false;
    const uint32_t start = s.program.CodeLength();
    HSOURCE_CURSOR copy = cursor;
    int value = 0;
    if (c.ReadInteger(s.source, copy, &value)) {
        c.EmitInt32(s, value);
        cursor = std::move(copy);
        return true;
    }
    if (c.Keyword(s, copy, u"+"))
        c.Emit(s, OP_UNARY, UN_PLUS);
    else if (c.Keyword(s, copy, u"-"))
        c.Emit(s, OP_UNARY, UN_NEGATE);
    else if (c.Keyword(s, copy, u"~"))
        c.Emit(s, OP_UNARY, UN_COMPLEMENT);
    if (c.TrySlots(HSCRIPT_COMPILER::NumberBuiltinSlots(), s, copy) ||
        c.CompileVariableReference(s, copy, SYM_INT, false, false, false, 0, 0, false, 0)) {
        cursor = std::move(copy);
        return true;
    }
    if (s.failed) return true;
    // Takes back a sign operator that was emitted before it was clear that nothing follows it.
    c.TruncateTo(s, start);
    return false;
}

// string-expr: ( ( string-expr ) | text | built-in | string-variable ) [+ string-expr]
bool HSCRIPT_COMPILER::CompileStringExpression(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (s.failed) return false;
    const ScopedCount nesting(m_nesting);
    if (!WithinNesting(s, cursor)) return true;
    const uint32_t start = s.program.CodeLength();
    HSOURCE_CURSOR copy = cursor;
    bool compiled = false;
    HSTRING bytes(16, true);
    std::u16string text;
    if (Keyword(s, copy, u"(")) {
        if (!CompileStringExpression(s, copy)) {
            // The recursion returns false for a mismatch and also when the failure was set before
            // it began, so the two are told apart here.
            if (s.failed) return true;
            TruncateTo(s, start);
            return false;
        }
        if (!Keyword(s, copy, u")") && !s.failed)
            Report(s, copy, u"Didn't find matching ')' for '(' in string command\r\n");
        compiled = true;
    } else if (HSOURCE_CURSOR byteLiteral = copy; ReadByteString(s, byteLiteral, &bytes)) {
        // The long form stores the length in 16 bits, so 65535 is the most it can express.
        if (bytes.Length > 0xFFFF) {
            Report(s, byteLiteral, u"String constant longer than 65535 characters\r\n");
            return true;
        }
        // A length of 255 still fits the one-byte form; 256 is the first to need the long opcode
        // with its 16-bit length.
        if (bytes.Length < 256) {
            Emit(s, OP_STR_LITERAL, uint8_t(bytes.Length));
        } else {
            Emit(s, OP_STR_LITERAL_LONG);
            s.program.Code().AppendShort(uint16_t(bytes.Length), 2);
        }
        if (bytes.Length) s.program.Code().Append(&bytes);
        copy = std::move(byteLiteral);
        compiled = true;
    } else if (s.failed) {
        // A failure in the byte literal reader ends the attempt, before the same text is read
        // again as a wide literal.
        return true;
    } else if (HSOURCE_CURSOR wideLiteral = copy; ReadString(s, wideLiteral, &text)) {
        if (text.size() > 0xFFFF) {
            Report(s, wideLiteral, u"String constant longer than 65535 characters\r\n");
            return true;
        }
        if (text.size() < 256) {
            Emit(s, OP_WIDE_LITERAL, uint8_t(text.size()));
        } else {
            Emit(s, OP_WIDE_LITERAL_LONG);
            s.program.Code().AppendShort(uint16_t(text.size()), 2);
        }
        for (char16_t c : text)
            s.program.Code().AppendShort(c, 2);
        copy = std::move(wideLiteral);
        compiled = true;
    } else if (s.failed) {
        return true;
    } else {
        compiled = TrySlots(StringBuiltinSlots(), s, copy) ||
                   CompileVariableReference(s, copy, SYM_STRING, false, false, false, 0, 0, false, 0);
    }
    if (s.failed) return true;
    if (!compiled) {
        TruncateTo(s, start);
        return false;
    }
    // Concatenation groups to the right; as with AND and OR the operator goes
    // in once its right operand stands.
    HSOURCE_CURSOR right = copy;
    // If no string follows the "+", the copy stays in front of it and the left operand alone is
    // the result. The "+" is then left for the caller.
    if (Keyword(s, right, u"+") && CompileStringExpression(s, right)) {
        // a + b + c becomes CONCAT, a, CONCAT, b, c, since the recursion has already joined b and
        // c.
        InsertBefore(s, start, OP_CONCAT, CAT_WIDE);
        copy = std::move(right);
    }
    cursor = std::move(copy);
    return true;
}
