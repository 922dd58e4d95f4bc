// A Java source that draws the page with java.awt. The drawing is kept as a
// compact command text in string constants (no method or constant may exceed
// the class file's 64 KB limits, whatever the size of the page), which the
// class's paint method reads back.
#include "postproc/plotkit/Writers.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace plotkit {

namespace {

// Every byte that is not a letter or digit becomes an underscore, and a result that is empty or
// starts with a digit gets the prefix, because a Java name may not begin with a digit. The stem
// "2nd-run" gives "Plot_2nd_run" and an empty stem gives "Plot_".
std::string javaIdentifier(const std::string& stem)
{
    std::string id;
    // The cast matters because isalnum is undefined for negative values, which bytes above 0x7f
    // would be where char is signed.
    for (char c : stem)
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0])))
        id = "Plot_" + id;
    return id;
}

// Escapes one command text chunk for a Java string literal (UTF-8 in, \uXXXX out).
std::string javaLiteral(const std::string& s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Quote and backslash would end or alter the literal, so they are the two printable
        // characters that need a backslash in front.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            unsigned cp = c;
            int extra = 0;
            if (c >= 0xf0) { cp = c & 0x07; extra = 3; }
            else if (c >= 0xe0) { cp = c & 0x0f; extra = 2; }
            else if (c >= 0xc0) { cp = c & 0x1f; extra = 1; }
            // The bound on i stops a sequence cut off by the end of the string from reading past
            // it.
            for (int k = 0; k < extra && i + 1 < s.size(); ++k)
                cp = cp << 6 | (static_cast<unsigned char>(s[++i]) & 0x3f);
            char buf[16];
            if (cp > 0xffff) {
                cp -= 0x10000;
                std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", 0xd800 + (cp >> 10), 0xdc00 + (cp & 0x3ff));
            } else {
                std::snprintf(buf, sizeof buf, "\\u%04x", cp);
            }
            out += buf;
        }
    }
    return out + "\"";
}

// UTF-16 length of a UTF-8 text, which the reader needs to cut the text out.
size_t utf16Length(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes have the form 10xxxxxx and are skipped, so each character counts once
        // at its lead byte. A lead byte from f0 up counts twice, to match the surrogate pair that
        // javaLiteral writes for it.
        if ((c & 0xc0) != 0x80)
            n += c >= 0xf0 ? 2 : 1;
    }
    return n;
}

} // namespace

// Works in three steps: the page becomes one command string in painting order, the string is cut
// into chunks, and the chunks are set into a fixed Java class that joins and interprets them. A
// change to a command must be made both here and in the paint method in the text below.
std::string encodeJava(const Page& page, const std::string& className)
{
    // Commands: C r g b | W width dashIndex | L n x y ... | P n x y ... | F n x y ... |
    //           T x y height angle widthScale length:text      (coordinates in tenths of page units)
    std::string cmd;
    char buf[96];
    // Values keep one decimal by being written as whole tenths, so 12.34 becomes "123 " and the
    // Java number() divides by 10 again. The blank at the end is what token() splits on.
    auto num = [&](double v) {
        std::snprintf(buf, sizeof buf, "%ld ", std::lround(v * 10));
        cmd += buf;
    };
    // Starting from a value other than black makes a black first item write its own C command.
    // Later items repeat the command only when the colour changes.
    Rgb colour{1, 2, 3};
    auto setColour = [&](Rgb c) {
        if (c == colour)
            return;
        colour = c;
        std::snprintf(buf, sizeof buf, "C %d %d %d ", c.r, c.g, c.b);
        cmd += buf;
    };
    for (const Item& it : page.order) {
        if (it.kind == Item::Kind::Stroke) {
            const Stroke& s = page.strokes[it.index];
            if (s.points.size() < 2)
                continue;
            setColour(s.colour);
            // The width goes out in tenths but the line type as a plain integer, because the
            // reader uses it directly as an index into DASHES. A solid line of width 2 gives "W 20
            // 0 ".
            std::snprintf(buf, sizeof buf, "W %ld %d ", std::lround(s.width * 10), s.lineType);
            cmd += buf;
            // P makes the reader close the path itself, so the first point is not repeated in the
            // list.
            cmd += s.closed ? "P " : "L ";
            cmd += std::to_string(s.points.size()) + " ";
            for (const Point& p : s.points) {
                num(p.x);
                num(p.y);
            }
        } else if (it.kind == Item::Kind::Fill) {
            const Fill& f = page.fills[it.index];
            if (f.points.size() < 3)
                continue;
            setColour(f.colour);
            cmd += "F " + std::to_string(f.points.size()) + " ";
            for (const Point& p : f.points) {
                num(p.x);
                num(p.y);
            }
        } else {
            const Text& t = page.texts[it.index];
            setColour(t.colour);
            cmd += "T ";
            num(t.at.x);
            num(t.at.y);
            num(t.height);
            num(t.angle);
            num(t.widthScale);
            // The length in front lets the text hold blanks and colons, which would otherwise end
            // a token. The text "a b" is written as "3:a b ", and the reader cuts out exactly
            // three UTF-16 units after the colon.
            cmd += std::to_string(utf16Length(t.text)) + ":" + t.text + " ";
        }
    }
    // cut into string constants well below the class file's limit of 65535 bytes each
    std::vector<std::string> chunks;
    for (size_t pos = 0; pos < cmd.size();) {
        // The limit applies to the encoded constant and not to the escaped source text, so cutting
        // before javaLiteral runs is enough. An empty page gives no chunks, and paint then stops
        // at its first empty token.
        size_t n = std::min<size_t>(16000, cmd.size() - pos);
        // Moves the cut back until the next chunk starts on a lead byte or an ASCII character.
        // javaLiteral decodes each chunk by itself, so a character split over two chunks would
        // come out wrong.
        while (pos + n < cmd.size() && (static_cast<unsigned char>(cmd[pos + n]) & 0xc0) == 0x80)
            --n;  // never split a character
        chunks.push_back(cmd.substr(pos, n));
        pos += n;
    }
    // The class header, the constructor and the new expression in main must carry the same name,
    // so it is built once here.
    const std::string cls = javaIdentifier(className);
    std::string out;
    out += "import java.awt.*;\nimport java.awt.geom.*;\n\n";
    out += "// A plot page drawn with java.awt: compile with javac and run with java to see it.\n";
    out += "class " + cls + " extends Canvas {\n";
    std::snprintf(buf, sizeof buf, "    static final double PAGE_W = %.1f, PAGE_H = %.1f;\n", page.width, page.height);
    out += buf;
    std::snprintf(buf, sizeof buf, "    static final Color BACKGROUND = new Color(%d, %d, %d);\n", page.background.r,
                  page.background.g, page.background.b);
    out += buf;
    out += "    static final String[] DATA = {\n";
    for (const auto& c : chunks)
        out += "        " + javaLiteral(c) + ",\n";
    out += "    };\n\n";
    // DASHES repeats the numbers of dashPattern, with null for solid lines at index 0, so both
    // tables must change together.
    out += R"JAVA(    private static final float[][] DASHES = {
        null, {3f, 9f}, {20f, 12f}, {30f, 10f, 4f, 10f}, {16f, 8f, 4f, 8f}, {40f, 16f}, {8f, 8f},
        {40f, 10f, 4f, 10f, 4f, 10f}
    };
    private final String commands;
    private int pos;

    )JAVA";
    out += cls + "() {\n";
    // paint sets pos back to 0 on each call, since a window may be repainted many times. It scales
    // the page to fit the window: at 1188 by 840 a page of 2970 by 2100 is drawn at 0.4. Text is
    // rotated by the negated angle because y grows downwards, and the divisor 0.72 is the one
    // fontSizeForHeight uses.
    out += R"JAVA(        StringBuilder sb = new StringBuilder();
        for (String s : DATA) sb.append(s);
        commands = sb.toString();
        setPreferredSize(new Dimension(1188, 840));
    }

    private String token() {
        while (pos < commands.length() && commands.charAt(pos) == ' ') pos++;
        int start = pos;
        while (pos < commands.length() && commands.charAt(pos) != ' ' && commands.charAt(pos) != ':') pos++;
        return commands.substring(start, pos);
    }

    private double number() { return Integer.parseInt(token()) / 10.0; }

    private Path2D.Double path(boolean close) {
        int n = Integer.parseInt(token());
        Path2D.Double p = new Path2D.Double();
        for (int i = 0; i < n; i++) {
            double x = number(), y = number();
            if (i == 0) p.moveTo(x, y); else p.lineTo(x, y);
        }
        if (close) p.closePath();
        return p;
    }

    @Override
    public void paint(Graphics g0) {
        Graphics2D g = (Graphics2D) g0;
        g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
        double s = Math.min(getWidth() / PAGE_W, getHeight() / PAGE_H);
        g.scale(s, s);
        g.setColor(BACKGROUND);
        g.fill(new Rectangle2D.Double(0, 0, PAGE_W, PAGE_H));
        g.setColor(Color.BLACK);
        pos = 0;
        while (true) {
            String op = token();
            if (op.isEmpty()) break;
            switch (op) {
            case "C":
                g.setColor(new Color(Integer.parseInt(token()), Integer.parseInt(token()), Integer.parseInt(token())));
                break;
            case "W": {
                float w = (float) number();
                int t = Integer.parseInt(token());
                float[] d = DASHES[t >= 0 && t < DASHES.length ? t : 0];
                g.setStroke(d == null ? new BasicStroke(w) : new BasicStroke(w, BasicStroke.CAP_BUTT,
                        BasicStroke.JOIN_ROUND, 10f, d, 0f));
                break;
            }
            case "L": g.draw(path(false)); break;
            case "P": g.draw(path(true)); break;
            case "F": g.fill(path(true)); break;
            case "T": {
                double x = number(), y = number(), h = number(), a = number(), ws = number();
                int n = Integer.parseInt(token());
                pos++; // the ':'
                String text = commands.substring(pos, pos + n);
                pos += n;
                AffineTransform saved = g.getTransform();
                g.translate(x, y);
                g.rotate(-Math.toRadians(a));
                g.scale(ws, 1);
                g.setFont(new Font(Font.SANS_SERIF, Font.PLAIN, 1).deriveFont((float) (h / 0.72)));
                g.drawString(text, 0f, 0f);
                g.setTransform(saved);
                break;
            }
            default: return;
            }
        }
    }

    public static void main(String[] args) {
        Frame f = new Frame("Plot");
)JAVA";
    out += "        f.add(new " + cls + "());\n";
    out += R"JAVA(        f.pack();
        f.addWindowListener(new java.awt.event.WindowAdapter() {
            @Override
            public void windowClosing(java.awt.event.WindowEvent e) { System.exit(0); }
        });
        f.setVisible(true);
    }
}
)JAVA";
    return out;
}

} // namespace plotkit
