#!/usr/bin/python3
"""Independent reference for members of the standard component library.

Each case is one small circuit: a member of the library with the data a
user typed, read here by the library's own description of its items (the
help texts and the item names of library/components.txt), wired into a
harness of sources and resistors. The circuit is written as a descriptor
system E x' = A x + b(t) (node voltages and the currents of inductive
branches, sources and ideal transformers as unknowns), solved for its
sinusoidal steady state, then stepped by the trapezoidal rule: the rows with
a derivative are averaged over the step, the algebraic rows hold at the new
point. Lossless travelling-wave segments are exact at the grid points when
their travel time is a whole number of steps; switches and gaps change the
circuit between steps by their own rules; a memoryless nonlinear branch (an
arrester) is met by Newton's method in every step. A state a member imposes
at t = 0 (an inductor's own current) starts the stepping as the member's
cards state it: that current beside the steady state's node voltages. Surges given by their front and tail times are fitted
here with scipy from the published forms; CIGRE's wave is cigre_ref.py's.

Input, case after case (node "0" or "-" is ground):
    case ID
    dt DT
    steps N
    freq F                       system frequency of the steady state
    xopt X / copt C              the circuit's unit options
    member NAME                  the member, followed by
      nodes T=A,B,.. U=C,D,..    its drawn nodes: terminal name, then a name per phase
      data V1 V2 ..              its data values as typed
      names N1 N2 ..             the names of its data items
      points X1 Y1 X2 Y2 ..      its characteristic
    R A B OHM                    harness resistor
    V A B PEAK DEG HZ START      harness source PEAK*cos(2*pi*HZ*t + DEG) from START on;
                                 START < 0: on in the steady state
    probe A B ..                 node voltages to print ("v: A")
    end
Output per case: "case ID", a line "col NAME" per column, then "row T X .." per
step from t = 0. The member's own columns carry the names its recorded
quantities have ("i: A-B", "v: A-B").
"""
import cmath
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import member_table  # noqa: E402

SQ2 = math.sqrt(2.0)


# ---------------------------------------------------------------- the network

class Port:
    """A port of the network: a linear combination of unknowns whose value
    is the port voltage; a current J drawn at the port leaves the unknowns'
    rows with the same weights."""

    def __init__(self, weights):
        self.w = {k: v for k, v in weights.items() if v != 0}


class Net:
    def __init__(self, freq, dt):
        self.freq = freq
        self.dt = dt
        self.names = {}
        self.count = 0
        self.E = {}
        self.A = {}
        self.ss = {}  # steady-state-only stamps (complex)
        self.sources = []  # (row, coefficient, wave)
        self.vsources = []  # (current unknown, node a, node b, wave)
        self.outputs = []  # (name, function(x, t) -> value)
        self.lines = []
        self.switches = []
        self.initial = []  # (unknown, value): start values the circuit imposes
        self.nonlinear = []
        self.steady_pwl = []  # (element, admittance, a, b) in the steady state
        self.initial_flux = []  # (element, function of the steady state)
        self.timed = []
        self.smooth = []  # memoryless nonlinear branches solved by Newton's method

    def node(self, name):
        if name in ("", "0", "-"):
            return None
        if name not in self.names:
            self.names[name] = self.count
            self.count += 1
        return self.names[name]

    def var(self):
        self.count += 1
        return self.count - 1

    def port(self, name):
        k = self.node(name)
        return Port({} if k is None else {k: 1.0})

    def add(self, m, r, c, v):
        if r is None or c is None or v == 0:
            return
        m[(r, c)] = m.get((r, c), 0) + v

    # conductance g between ports p and q (None: ground); into A or a given map
    def conductance(self, p, q, g, m=None):
        m = self.A if m is None else m
        w = dict(p.w)
        if q is not None:
            for k, v in q.w.items():
                w[k] = w.get(k, 0) - v
        for r, a in w.items():
            for c, b in w.items():
                self.add(m, r, c, -g * a * b)

    def resistor(self, a, b, r):
        self.conductance(self.port(a), self.port(b), 1.0 / r)

    def capacitor(self, a, b, c):
        """A capacitor from a to b with its current as an unknown (returned),
        so that its current, not the nodes' balance, carries its state."""
        return self.capacitance_matrix([a], [[c]], [b])[0]

    def capacitance_matrix(self, nodes, cm, others=None):
        """Capacitances [cm] from each of `nodes` to the matching one of
        `others` (ground when not given); returns the unknowns of the
        currents that leave `nodes` through them."""
        n = len(nodes)
        others = others or [""] * n
        cur = [self.var() for _ in range(n)]
        for i in range(n):
            a, b = self.node(nodes[i]), self.node(others[i])
            self.add(self.A, a, cur[i], -1.0)
            self.add(self.A, b, cur[i], 1.0)
            self.add(self.A, cur[i], cur[i], 1.0)
            for k in range(n):
                self.add(self.E, cur[i], self.node(nodes[k]), cm[i][k])
                self.add(self.E, cur[i], self.node(others[k]), -cm[i][k])
        return cur

    def coupled_rl(self, send, recv, rm, lm):
        """n coupled series R-L branches from send[k] to recv[k]; returns the
        unknowns of their currents (sending to receiving end)."""
        n = len(send)
        cur = [self.var() for _ in range(n)]
        for i in range(n):
            a, b = self.node(send[i]), self.node(recv[i])
            self.add(self.A, a, cur[i], -1.0)
            self.add(self.A, b, cur[i], 1.0)
            self.add(self.A, cur[i], a, 1.0)
            self.add(self.A, cur[i], b, -1.0)
            for j in range(n):
                self.add(self.E, cur[i], cur[j], lm[i][j])
                self.add(self.A, cur[i], cur[j], -rm[i][j])
        return cur

    def inductor(self, a, b, l, r=0.0):
        return self.coupled_rl([a], [b], [[r]], [[l]])[0]

    def vsource(self, a, b, wave):
        """A voltage source from b to a; its current (entering a) is an
        unknown. A source that is off carries no current: the circuit is
        open there, not shorted."""
        j = self.var()
        na, nb = self.node(a), self.node(b)
        self.add(self.A, na, j, 1.0)
        self.add(self.A, nb, j, -1.0)
        self.vsources.append((j, na, nb, wave))
        return j

    def isource(self, a, b, wave):
        """The wave's current flows into a and out of b."""
        na, nb = self.node(a), self.node(b)
        if na is not None:
            self.sources.append((na, 1.0, wave))
        if nb is not None:
            self.sources.append((nb, -1.0, wave))

    def ideal(self, a, b, c, d, n):
        """v(a) - v(b) = n (v(c) - v(d)); the current entering at a leaves at b,
        n times it leaves at c and enters at d."""
        j = self.var()
        for node, s in ((a, -1.0), (b, 1.0), (c, n), (d, -n)):
            self.add(self.A, self.node(node), j, s)
        for node, s in ((a, 1.0), (b, -1.0), (c, -n), (d, n)):
            self.add(self.A, j, self.node(node), s)
        return j

    def value(self, x, name):
        k = self.node(name)
        return 0.0 if k is None else x[k]


class Wave:
    """A source's value: f(t) in the time loop; `phasor` when it is on in the
    steady state (start < 0)."""

    def __init__(self, f, phasor=None, start=0.0, stop=math.inf):
        self.f = f
        self.phasor = phasor
        self.start = start
        self.stop = stop

    def on(self, t):
        return self.start <= t < self.stop

    def at(self, t):
        return self.f(t) if self.on(t) else 0.0


def sine(peak, rad, hz, start, stop=math.inf):
    # The start switches the sine on; its phase is that of t = 0.
    w = 2 * math.pi * hz
    return Wave(lambda t: peak * math.cos(w * t + rad), cmath.rect(peak, rad) if start < 0 else None, start, stop)


# ---------------------------------------------------------------- lines

class Bergeron:
    """A lossless travelling-wave segment between ports p and q: surge
    impedance z, travel time tau (a whole number of steps)."""

    def __init__(self, net, p, q, z, tau):
        self.p, self.q, self.z, self.tau = p, q, z, tau
        self.k = int(round(tau / net.dt))
        if abs(self.k * net.dt - tau) > 1e-9 * max(tau, net.dt) or self.k < 1:
            raise SystemExit("travel time %r is no whole number of steps of %r" % (tau, net.dt))
        net.conductance(p, None, 1.0 / z)
        net.conductance(q, None, 1.0 / z)
        # steady state: the exact two-port of the lossless segment
        w = 2 * math.pi * net.freq
        th = w * tau
        self.yss = (-1j / math.tan(th) / z, 1j / math.sin(th) / z)
        self.hist_p = []  # history currents of each step, from t = 0
        self.hist_q = []
        net.lines.append(self)

    def steady(self, m):
        ys, ym = self.yss
        # the conductance 1/z of the time loop is replaced in the steady state
        self_net_stamp(m, self.p, self.p, ys - 1.0 / self.z)
        self_net_stamp(m, self.q, self.q, ys - 1.0 / self.z)
        self_net_stamp(m, self.p, self.q, ym)
        self_net_stamp(m, self.q, self.p, ym)

    def start(self, xs, w, dt):
        """Fills the histories of the k steps before t = 0 and of t = 0 from
        the steady state (complex solution xs)."""
        up = port_value(self.p, xs)
        uq = port_value(self.q, xs)
        ys, ym = self.yss
        jp = ys * up + ym * uq  # current into the segment at p
        jq = ys * uq + ym * up
        # history seen at p at time t: what q sent at t - tau: v_q/z + j_q
        self.sent_q = [((uq / self.z + jq) * cmath.exp(1j * w * (m * dt))).real for m in range(-self.k, 1)]
        self.sent_p = [((up / self.z + jp) * cmath.exp(1j * w * (m * dt))).real for m in range(-self.k, 1)]

    def history(self, step):
        """The history currents (into the network, at p and at q) of a step."""
        return self.sent_q[step], self.sent_p[step]

    def advance(self, x):
        """After a step is solved: what each end sends out."""
        up = port_value(self.p, x)
        uq = port_value(self.q, x)
        n = len(self.sent_p) - self.k  # the step just solved
        hp, hq = self.sent_q[n], self.sent_p[n]
        jp = up / self.z - hp
        jq = uq / self.z - hq
        self.sent_p.append(up / self.z + jp)
        self.sent_q.append(uq / self.z + jq)

    def current_p(self, x, step):
        return port_value(self.p, x) / self.z - self.sent_q[step]


def port_value(p, x):
    return sum(v * x[k] for k, v in p.w.items())


def self_net_stamp(m, p, q, y):
    """Adds to m the current y*u_q drawn at port p."""
    for r, a in p.w.items():
        for c, b in q.w.items():
            m[(r, c)] = m.get((r, c), 0) - y * a * b


def orthonormal(first):
    """An orthonormal basis whose leading vectors span `first` (in order)."""
    n = len(first[0])
    basis = []
    cands = [np.array(v, dtype=float) for v in first] + [np.eye(n)[i] for i in range(n)]
    for v in cands:
        for b in basis:
            v = v - np.dot(v, b) * b
        if np.linalg.norm(v) > 1e-9:
            basis.append(v / np.linalg.norm(v))
    return np.array(basis).T  # columns


def modal_line(net, send, recv, t, modes, outs):
    """A line of constant distributed parameters: for mode k (column k of the
    real transformation t, v_mode = t^T v) the surge impedance zc, travel
    time tau and total resistance r, lumped a quarter at each end and half in
    the middle of two lossless halves. `outs` receives per phase the function
    of the current into the line at its sending end."""
    n = len(send)
    cur = [[] for _ in range(n)]
    for k, (zc, tau, r) in enumerate(modes):
        col = t[:, k]
        ps = Port({net.node(send[i]): col[i] for i in range(n) if net.node(send[i]) is not None})
        pr = Port({net.node(recv[i]): col[i] for i in range(n) if net.node(recv[i]) is not None})
        if r > 0:
            a, b, c, d = (Port({net.var(): 1.0}) for _ in range(4))
            net.conductance(ps, a, 4.0 / r)
            net.conductance(b, c, 2.0 / r)
            net.conductance(d, pr, 4.0 / r)
            first = Bergeron(net, a, b, zc, tau / 2)
            Bergeron(net, c, d, zc, tau / 2)
            into = (lambda ps=ps, a=a, r=r: lambda x, step: (port_value(ps, x) - port_value(a, x)) * 4.0 / r)()
        else:
            first = Bergeron(net, ps, pr, zc, tau)
            into = (lambda f=first: lambda x, step: f.current_p(x, step))()
        for i in range(n):
            cur[i].append((col[i], into))
    for i in range(n):
        outs.append(lambda x, step, parts=cur[i]: sum(c * f(x, step) for c, f in parts))


# ---------------------------------------------------------------- members

def units(names, values, xopt, copt):
    """The values in henry and farad, by the library's naming of items."""
    out = []
    for name, v in zip(names, values):
        if "XOPT" in name:
            v = v / (2 * math.pi * xopt) if xopt > 0 else v / 1000
        elif "COPT" in name:
            v = v * 1e-6 / (2 * math.pi * copt) if copt > 0 else v * 1e-6
        out.append(v)
    return out


def lower(values, n, at):
    """A symmetric matrix from its lower triangle row by row."""
    m = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            m[i][j] = m[j][i] = values[at]
            at += 1
    return m, at


def sequence(n, z0, z1):
    """The n x n matrix of equal selfs and mutuals whose zero sequence is z0
    and every other sequence z1."""
    return [[(z0 + (n - 1) * z1) / n if i == j else (z0 - z1) / n for j in range(n)] for i in range(n)]


def scale(m, f):
    return [[x * f for x in row] for row in m]


class Member:
    def __init__(self, name, nodes, data, names, points):
        self.name = name
        self.nodes = nodes
        self.data = data
        self.names = names
        self.points = points
        self.terminals = []

    def d(self, i):
        return self.data[i - 1] if 0 < i <= len(self.data) else 0.0

    def phases(self):
        return [n for group in self.nodes for n in group]


def out_branch(net, a, b, current):
    """The member's recorded current (a function of the solution) and
    voltage of one branch from a to b."""
    name = a + "-" + b
    net.outputs.append(("i: " + name, current))
    net.outputs.append(("v: " + name, lambda x, step: net.value(x, a) - net.value(x, b)))


def rlc_branch(net, a, b, r, l, c, dt=None):
    """A series R-L-C branch from a to b; returns the function of its current."""
    if c == 0 and l == 0:
        g = 1.0 / r
        net.resistor(a, b, r)
        return lambda x, step: (net.value(x, a) - net.value(x, b)) * g
    m = a + ">" + b + "#" + str(net.count)
    end = m if c != 0 else b
    j = net.inductor(a, end, l, r)
    if c != 0:
        net.capacitor(m, b, c)
    return lambda x, step: x[j]


def member_network(net, mb, ctx):
    """Adds the member to the network and its recorded columns to the
    outputs. Raises KeyError for a member without a reading here."""
    name = mb.name
    xs = units(mb.names, mb.data, ctx["xopt"], ctx["copt"])
    d = lambda i: xs[i - 1] if 0 < i <= len(xs) else 0.0
    nodes = mb.nodes
    dt = net.dt

    def pairs():
        return list(zip(nodes[0], nodes[1]))

    if name in ("RESISTOR",):
        for a, b in pairs():
            out_branch(net, a, b, rlc_branch(net, a, b, d(1), 0, 0))
    elif name == "RINF":
        for a in nodes[0]:
            out_branch(net, a, "", rlc_branch(net, a, "", d(1), 0, 0))
    elif name in ("RLC", "RLC_3", "RLC_F"):
        for a, b in pairs():
            out_branch(net, a, b, rlc_branch(net, a, b, d(1), d(2), d(3)))
    elif name in ("RLC3", "RLC_3X3"):
        for k, (a, b) in enumerate(pairs()):
            out_branch(net, a, b, rlc_branch(net, a, b, d(3 * k + 1), d(3 * k + 2), d(3 * k + 3)))
    elif name == "RLCY3":
        star = nodes[1][0]
        for k, a in enumerate(nodes[0]):
            out_branch(net, a, star, rlc_branch(net, a, star, d(3 * k + 1), d(3 * k + 2), d(3 * k + 3)))
    elif name in ("RLCD3", "RLC_D3"):
        ph = nodes[0]
        for k in range(3):
            a, b = ph[k], ph[(k + 1) % 3]
            vals = (d(1), d(2), d(3)) if name == "RLC_D3" else (d(3 * k + 1), d(3 * k + 2), d(3 * k + 3))
            out_branch(net, a, b, rlc_branch(net, a, b, *vals))
    elif name in ("INDUCTOR", "IND_RP"):
        for a, b in pairs():
            l = d(1)
            kp = d(2) if name == "IND_RP" else 0.0
            j = net.inductor(a, b, l)
            if kp != 0:
                rp = kp * 2 * l / dt  # the damping resistor of the help text
                net.resistor(a, b, rp)
                out_branch(net, a, b, lambda x, step, j=j, a=a, b=b, rp=rp:
                           x[j] + (net.value(x, a) - net.value(x, b)) / rp)
            else:
                out_branch(net, a, b, lambda x, step, j=j: x[j])
    elif name == "IND_I0":
        # its own current at t = 0, the nodes at the steady state's
        # voltages: the state its cards give
        for a, b in pairs():
            j = net.inductor(a, b, d(1))
            net.initial.append((j, mb.d(2)))
            out_branch(net, a, b, lambda x, step, j=j: x[j])
    elif name in ("CAPACITO", "CAP_RS"):
        for a, b in pairs():
            c = d(1)
            ks = d(2) if name == "CAP_RS" else 0.0
            if ks != 0:
                rs = ks * dt / (2 * c)
                out_branch(net, a, b, series_rc(net, a, b, rs, c))
            else:
                out_branch(net, a, b, lambda x, step, j=net.capacitor(a, b, c): x[j])
    elif name == "CAP_U0":
        # the initial voltages of its two nodes and its initial current
        a, b = nodes[0][0], nodes[1][0]
        j = net.capacitor(a, b, d(1))
        for node, v in ((a, mb.d(2)), (b, mb.d(3))):
            if net.node(node) is not None:
                net.initial.append((net.node(node), v))
        net.initial.append((j, mb.d(4)))
        out_branch(net, a, b, lambda x, step: x[j])
    elif name in ("PQU", "PQU_PHASOR"):
        p, q, u = mb.d(1), mb.d(2), mb.d(3)
        w = 2 * math.pi * net.freq
        z = u * u / complex(p, -q)  # S = U^2 / conj(Z) per phase
        r = z.real
        for a, b in pairs():
            if name == "PQU_PHASOR":
                phasor_only(net, a, b, 1 / z)
                continue
            if z.imag > 0:
                out_branch(net, a, b, rlc_branch(net, a, b, r, z.imag / w, 0))
            else:
                out_branch(net, a, b, rlc_branch(net, a, b, r, 0, -1 / (w * z.imag)) if z.imag < 0 else
                           rlc_branch(net, a, b, r, 0, 0))
    elif name == "RLC_PHASOR":
        w = 2 * math.pi * net.freq
        for a, b in pairs():
            z = complex(d(1), w * d(2) - (1 / (w * d(3)) if d(3) != 0 else 0))
            phasor_only(net, a, b, 1 / z)
    elif name.startswith("LINERL") or name in ("LINESY_3", "LINESY_6"):
        rl_line(net, mb, xs)
    elif name.startswith("LINEPI") or name == "PI_CAB3S":
        pi_line(net, mb, xs, ctx)
    elif name.startswith("LINEZ"):
        z_line(net, mb, xs, ctx)
    elif name in ("TRAFO_I", "TRAFO_I3"):
        n = mb.d(1)
        if name == "TRAFO_I":
            net.ideal(nodes[0][0], nodes[1][0], nodes[2][0], nodes[3][0], n)
        else:
            for k in range(3):
                net.ideal(nodes[0][k], nodes[1][0], nodes[2][k], nodes[3][0], n)
    elif name in ("TRAFO_S", "SATTRAFO1"):
        count = round(mb.d(22)) if name == "SATTRAFO1" else 2
        star_transformer(net, mb, xs, [(nodes[2 * w][0], nodes[2 * w + 1][0]) for w in range(count)])
    elif name in BANKS:
        bank(net, mb, xs)
    elif name == "PROBE_I":
        # a branch without impedance whose current it records
        for a, b in pairs():
            j = net.ideal(a, b, "", "", 1.0)
            net.outputs.append(("i: " + a + "-" + b, lambda x, step, j=j: x[j]))
    elif name == "PROBE_B":
        for a, b in pairs():
            net.outputs.append(("v: " + a + "-" + b, lambda x, step, a=a, b=b: net.value(x, a) - net.value(x, b)))
    elif name == "PROBE_D":
        # each phase against the previous one ("Lag" off)
        ph = nodes[0]
        for k in range(len(ph)):
            a, b = ph[k], ph[k - 1]
            net.outputs.append(("v: " + a + "-" + b, lambda x, step, a=a, b=b: net.value(x, a) - net.value(x, b)))
    elif name in SOURCES:
        source_member(net, mb, ctx)
    elif name in SWITCHES:
        switch_member(net, mb, ctx)
    elif name in NONLINEAR:
        nonlinear_member(net, mb, ctx)
    elif name in ("TACSSOUR", "CTRL_VOLT"):
        # the control signal of the name of its (first) node, read by the
        # network a step late
        tmax = dt * ctx["steps"]
        sig = control_of(ctx, nodes[0][0])
        if sig is None:
            raise SystemExit("%s is read here with a control source of its node's name" % name)
        first = 2 if name == "TACSSOUR" else 1
        stop = mb.d(first + 1) or 2 * tmax
        wave = Wave(delayed(sig, dt), None, mb.d(first), stop)
        if name == "CTRL_VOLT":
            net.vsource(nodes[0][0], nodes[1][0], wave)
        elif mb.d(1) >= 0:
            net.vsource(nodes[0][0], "", wave)
        else:
            net.isource(nodes[0][0], "", wave)
    elif name in ("VALVE", "SW_VALVE", "TRIAC"):
        gates = [control_of(ctx, g[0]) for g in nodes[2:]]
        if not gates or any(g is None for g in gates):
            raise SystemExit("%s is read here with its gates fed by control sources" % name)
        a, b = nodes[0][0], nodes[1][0]
        ron = ctx.get("switchres", 1e-6)
        step_of = lambda t: int(round(t / dt))
        if name == "TRIAC":
            # two valves in anti-parallel: with both gates on it conducts
            # either way from the first voltage across it
            def rule(sw, t0, t1, i0, i1, v0, v1):
                on = all(g[step_of(t1)] > 0 for g in gates)
                if not sw.closed:
                    return (True, True) if on and abs(v1) > 1e-8 else (False, False)
                return (True, False) if on else ((False, True) if i0 * i1 <= 0 else (True, False))
            Switch(net, a, b, ron, mb.d(3) > 0, mb.d(3) > 0, rule)
        else:
            vig, ihold = mb.d(1), mb.d(2)

            def rule(sw, t0, t1, i0, i1, v0, v1):
                if not sw.closed:
                    fired = gates[0][step_of(t1)] > 0
                    return (True, True) if fired and v1 > vig + 1e-8 else (False, False)
                return (False, True) if i1 < ihold + 1e-8 else (True, False)
            Switch(net, a, b, ron, mb.d(4) > 0, mb.d(4) > 0, rule)
    elif name == "DREL_OUT":
        if round(mb.d(1)) != 90:
            raise SystemExit("DREL_OUT is read here for node voltages (90)")
        for node in nodes[0]:
            net.node(node)
            # a signal read from a network that starts in its steady state
            # starts from that state too
            net.outputs.append(("t: " + node, lambda x, step, node=node: net.value(x, node)))
    elif name in CONTROL_SOURCES:
        pass  # a control source the member beside it reads
    else:
        raise KeyError(name)


def series_rc(net, a, b, r, c):
    m = a + ">" + b + "#" + str(net.count)
    net.resistor(a, m, r)
    j = net.capacitor(m, b, c)
    return lambda x, step: x[j]


def phasor_only(net, a, b, y):
    """A branch of the steady state alone: it leaves the circuit after it."""
    na, nb = net.node(a), net.node(b)
    for r, c, v in ((na, na, -y), (nb, nb, -y), (na, nb, y), (nb, na, y)):
        if r is not None and c is not None:
            net.ss[(r, c)] = net.ss.get((r, c), 0) + v
    name = a + "-" + b
    net.outputs.append(("i: " + name, lambda x, step: (y * net.ss_voltage(a, b)).real if step == 0 else 0.0))
    net.outputs.append(("v: " + name, lambda x, step: net.value(x, a) - net.value(x, b)))


def rl_matrices(mb, xs):
    name = mb.name
    n = sum(len(g) for g in mb.nodes) // 2
    length = mb.d(len(mb.data)) or 1.0
    d = lambda i: xs[i - 1]
    if name in ("LINERL_1", "LINERL_2", "LINERL_3", "LINERL_4", "LINERL_5"):
        rm, at = lower(xs, n, 0)
        lm, at = lower(xs, n, at)
    elif name == "LINERL_6":
        rm = [[d(k + 1) if k == j else 0.0 for j in range(6)] for k in range(6)]
        lm = [[0.0] * 6 for _ in range(6)]
        at = 6
        for j in range(6):  # the lower triangle column by column
            for i in range(j, 6):
                lm[i][j] = lm[j][i] = xs[at]
                at += 1
    elif name == "LINERL3F":
        rm = [[xs[3 * i + j] for j in range(3)] for i in range(3)]
        lm = [[xs[9 + 3 * i + j] for j in range(3)] for i in range(3)]
        for m in (rm, lm):  # the lower triangle counts
            for i in range(3):
                for j in range(i + 1, 3):
                    m[i][j] = m[j][i]
    elif name in ("LINERL3S", "LINESY_3", "LINERL6N", "LINESY_6"):
        rm, lm = sequence(n, d(1), d(3)), sequence(n, d(2), d(4))
    elif name == "LINERL6S":
        rm = [[d(9)] * 6 for _ in range(6)]
        lm = [[d(10)] * 6 for _ in range(6)]
        for c, (r0, l0, r1, l1) in enumerate(((d(1), d(2), d(5), d(6)), (d(3), d(4), d(7), d(8)))):
            for i in range(3):
                for j in range(3):
                    rm[3 * c + i][3 * c + j] = sequence(3, r0, r1)[i][j]
                    lm[3 * c + i][3 * c + j] = sequence(3, l0, l1)[i][j]
    elif name == "LINERL012":
        # zero-, positive- and negative-sequence values: the phase matrix
        # F diag(z0, z1, z2) F^-1 with F Fortescue's matrix, real only when
        # z1 = z2 (a static branch); other data are no R-L branch at all
        mats = []
        a = cmath.exp(2j * math.pi / 3)
        f = np.array([[1, 1, 1], [1, a * a, a], [1, a, a * a]])
        for z0, z1, z2 in ((d(1), d(3), d(5)), (d(2), d(4), d(6))):
            if abs(z1 - z2) > 1e-12 * max(abs(z1), abs(z2)):
                raise ValueError("LINERL012: the positive- and negative-sequence values differ")
            z = f @ np.diag([z0, z1, z2]) @ np.linalg.inv(f)
            mats.append([[float(z[i, j].real) for j in range(3)] for i in range(3)])
        rm, lm = mats
    else:
        raise KeyError(name)
    return n, scale(rm, length), scale(lm, length), length


def line_ends(mb):
    """Sending and receiving terminals: the phases of the IN nodes in drawn
    order, and of the OUT nodes in the same order."""
    send = [n for t, g in zip(mb.terminals, mb.nodes) if "IN" in t for n in g]
    recv = [n for t, g in zip(mb.terminals, mb.nodes) if "OUT" in t for n in g]
    return send, recv


def rl_line(net, mb, xs):
    n, rm, lm, _ = rl_matrices(mb, xs)
    send, recv = line_ends(mb)
    cur = net.coupled_rl(send, recv, rm, lm)
    for k in range(n):
        out_branch(net, send[k], recv[k], lambda x, step, j=cur[k]: x[j])


def pi_line(net, mb, xs, ctx):
    name = mb.name
    send, recv = line_ends(mb)
    n = len(send)
    d = lambda i: xs[i - 1]
    if name == "PI_CAB3S":
        length = mb.d(4) or 1.0
        w = 2 * math.pi * ctx["freq"]
        rm = [[d(1) * length if i == j else 0 for j in range(3)] for i in range(3)]
        lm = [[mb.d(2) * length / w if i == j else 0 for j in range(3)] for i in range(3)]
        cm = [[d(3) * length if i == j else 0 for j in range(3)] for i in range(3)]
    else:
        length = mb.d(len(mb.data)) or 1.0
        if name in ("LINEPI_1", "LINEPI_2", "LINEPI_3", "LINEPI_4", "LINEPI_5"):
            rm, at = lower(xs, n, 0)
            lm, at = lower(xs, n, at)
            cm, at = lower(xs, n, at)
        elif name == "LINEPI3S":
            rm, lm, cm = (sequence(3, d(1 + k), d(4 + k)) for k in range(3))
        elif name == "LINEPI6S":
            rm, lm, cm = ([[d(13 + k)] * 6 for _ in range(6)] for k in range(3))
            for k, m in enumerate((rm, lm, cm)):
                for c in range(2):
                    s = sequence(3, d(1 + 3 * c + k), d(7 + 3 * c + k))
                    for i in range(3):
                        for j in range(3):
                            m[3 * c + i][3 * c + j] = s[i][j]
        else:
            raise KeyError(name)
        rm, lm, cm = scale(rm, length), scale(lm, length), scale(cm, length)
    cur = net.coupled_rl(send, recv, rm, lm)
    half = scale(cm, 0.5)
    net.capacitance_matrix(send, half)
    net.capacitance_matrix(recv, half)
    for k in range(n):
        out_branch(net, send[k], recv[k], lambda x, step, j=cur[k]: x[j])


def z_line(net, mb, xs, ctx):
    name = mb.name
    send, recv = line_ends(mb)
    n = len(send)
    three = name in ("LINEZT_6", "LINEZU_3")
    length = mb.d(10 if three else 7)
    form = round(mb.d(11 if three else (8 if name == "LINEZU_2" else len(mb.data) - 1)))
    if name == "LINEZT_1":
        length = mb.d(4)
        form = round(mb.d(5))
        sets = [(xs[0], xs[1], xs[2])]
    elif three:
        # (R', A, B) of the aerial, ground and inter-circuit modes
        sets = [(xs[k], xs[3 + k], xs[6 + k]) for k in range(3)]
    else:
        sets = [(xs[k], xs[2 + k], xs[4 + k]) for k in range(2)]

    def mode(rp, a, b):
        if form == 0:
            # L' in mH/m and C' in uF/m, or reactance and susceptance at the
            # frequency of the unit options
            a = a / (2 * math.pi * ctx["xopt"]) if ctx["xopt"] > 0 else a / 1000
            b = b * 1e-6 / (2 * math.pi * ctx["copt"]) if ctx["copt"] > 0 else b * 1e-6
            tau, zc = length * math.sqrt(a * b), math.sqrt(a / b)
        elif form == 1:
            tau, zc = length / b, a
        else:
            tau, zc = b, a
        return zc, tau, rp * length

    if name == "LINEZT_1":
        t = np.array([[1.0]])
        modes = [mode(*sets[0])]
    elif name == "LINEZT_6":
        aerial, ground, inter = (mode(*s) for s in sets)
        t = orthonormal([[1] * 6, [1, 1, 1, -1, -1, -1]])
        modes = [ground, inter] + [aerial] * 4
    elif name in ("LINEZU_2", "LINEZU_3"):
        at = 9 if name == "LINEZU_2" else 12
        tc = np.array([[complex(mb.d(at + 1 + 2 * (i * n + j)), mb.d(at + 2 + 2 * (i * n + j))) for j in range(n)]
                       for i in range(n)])
        t = np.real(tc)
        if np.abs(np.imag(tc)).max() > 0:
            raise SystemExit("a complex [Ti] has no reading here")
        if name == "LINEZU_2":
            aerial, ground = (mode(*s) for s in sets)
            modes = [ground, aerial]
        else:
            aerial, ground, inter = (mode(*s) for s in sets)
            modes = [ground, inter, aerial]
    else:
        aerial, ground = (mode(*s) for s in sets)
        t = orthonormal([[1] * n])
        modes = [ground] + [aerial] * (n - 1)
    if round(mb.d(len(mb.data))) != 0 and name != "LINEZU_2" and name != "LINEZU_3":
        raise SystemExit("the distortionless loss model has no reading here")
    outs = []
    modal_line(net, send, recv, t, modes, outs)
    for k in range(n):
        a, b = send[k], recv[k]
        net.outputs.append(("i: " + a + "-" + b, outs[k]))
        net.outputs.append(("v: " + a + "-" + b, lambda x, step, a=a, b=b: net.value(x, a) - net.value(x, b)))


def star_transformer(net, mb, xs, windings, base=0):
    """A single-phase transformer as its star circuit: winding 1's R-L from its
    start to the star point, the magnetising resistance from there to its
    end, every further winding R-L behind an ideal transformer of its ratio.
    A winding without R and L is ideal."""
    d = lambda i: xs[base + i - 1]
    rmag = d(3)
    star = "*" + windings[0][0] + "#" + str(net.count)
    r1, l1, u1 = d(4), d(5), d(6)
    if r1 == 0 and l1 == 0:
        net.ideal(windings[0][0], star, "", "", 1.0)
    else:
        net.inductor(windings[0][0], star, l1, r1)
    if rmag != 0:
        net.resistor(star, windings[0][1], rmag)
    for k in range(1, len(windings)):
        r, l, u = d(3 * k + 4), d(3 * k + 5), d(3 * k + 6)
        a, b = windings[k]
        inner = a + "~" + str(net.count)
        if r == 0 and l == 0:
            inner = a
        else:
            net.inductor(a, inner, l, r)
        net.ideal(inner, b, star, windings[0][1], u / u1)


BANKS = {
    # winding: (node of its start, end: ("star", node) or ("next",) / ("prev",))
    "TRAYY_3": [(0, ("star", 2)), (1, ("star", 3))],
    "TRADD_3": [(0, ("next",)), (1, ("next",))],
    "TRAYD_3": [(0, ("star", 2)), (1, ("delta",))],
    "TRADY_3": [(0, ("delta1",)), (1, ("star", 2))],
    "TRAYYD_3": [(0, ("star", 2)), (1, ("star", 3)), (4, ("delta",))],
}


def bank(net, mb, xs):
    """Three single-phase units connected as the bank's name says; a delta
    winding of a bank with a shift of +30 degrees ends on the next phase, of
    -30 on the previous one (the delta of a delta-wye bank the other way)."""
    layout = BANKS[mb.name]
    shift = mb.d(4 + 3 * len(layout)) if any(e[0] in ("delta", "delta1") for _, e in layout) else 0
    for p in range(3):
        windings = []
        for node, end in layout:
            a = mb.nodes[node][p]
            if end[0] == "star":
                b = mb.nodes[end[1]][0]
            elif end[0] == "next":
                b = mb.nodes[node][(p + 1) % 3]
            elif end[0] == "delta":
                b = mb.nodes[node][(p + (1 if shift > 0 else 2)) % 3]
            else:
                b = mb.nodes[node][(p + (2 if shift > 0 else 1)) % 3]
            windings.append((a, b))
        star_transformer(net, mb, xs, windings)


# ---------------------------------------------------------------- sources

def frac(x):
    return x - math.trunc(x)


def heidler(i, t1, t2, n):
    """The Heidler wave whose value is i at the front time t1, where it
    peaks: i (1 + K) e^(t1/t2) H / (K + H) e^(-s/t2), H = (s/t1)^n."""
    k = 1 / (n * t2 / t1 - 1)
    return lambda s: i * (1 + k) * math.exp(t1 / t2) * (s / t1) ** n / (k + (s / t1) ** n) * math.exp(-s / t2)


def half_time(f, tp):
    """The time on the tail of f (peaking at tp) where it falls to half
    the peak."""
    from scipy.optimize import brentq
    top = f(tp)
    hi = 2 * tp
    while f(hi) > top / 2:
        hi *= 2
    return brentq(lambda t: f(t) - top / 2, tp, hi, xtol=1e-16, rtol=1e-15)


def fitted_surge(name, amp, tf, th, n):
    """The published wave of a surge given by its front time (the time to
    its peak) and its time to half value, fitted here from the two typed
    times and scaled to the peak Amp: the double exponential
    e^(-t/a) - e^(-t/b), Heidler's (t/t1)^n/(1 + (t/t1)^n) e^(-t/t2) with
    its typed n, Standler's (t/tau)^m e^(-t/tau)."""
    from scipy.optimize import brentq, fsolve
    if name == "STANDLERF":
        # the peak lies at m tau; the tail halves where
        # m (ln r - r + 1) = -ln 2 with r = T_h/T_f
        r = th / tf
        m = math.log(2) / (r - 1 - math.log(r))
        tau = tf / m
        shape = lambda t: (t / tau) ** m * math.exp(-t / tau)
        return lambda s: amp * shape(s) / shape(tf) if s > 0 else 0.0
    if name == "TWOEXPF":
        def shape_of(p):
            a, b = math.exp(p[0]), math.exp(p[1])
            # the peak where the two terms' slopes meet
            return (lambda t: math.exp(-t / a) - math.exp(-t / b)), math.log(a / b) * a * b / (a - b)
        guess = [math.log(th / math.log(2) * 1.2), math.log(tf / 3)]
    else:
        def shape_of(p):
            t1, t2 = math.exp(p[0]), math.exp(p[1])
            # the peak where n t2 = t (1 + (t/t1)^n), the logarithm's slope 0
            tp = brentq(lambda t: n * t2 - t * (1 + (t / t1) ** n), 0.0, n * t2, xtol=1e-20, rtol=1e-15)
            return (lambda t: (t / t1) ** n / (1 + (t / t1) ** n) * math.exp(-t / t2)), tp
        guess = [math.log(tf), math.log(th / math.log(2))]

    def miss(p):
        f, tp = shape_of(p)
        return [tp / tf - 1, half_time(f, tp) / th - 1]
    p, info, ok, why = fsolve(miss, guess, full_output=True, xtol=1e-14)
    if max(abs(e) for e in miss(p)) > 1e-10:
        raise SystemExit("%s: no wave of its form peaks at %r s and halves at %r s (%s)" % (name, tf, th, why))
    shape, tp = shape_of(p)
    top = shape(tp)
    return lambda s: amp * shape(s) / top if s > 0 else 0.0


# The members read as sources, switches and nonlinear branches: the
# families of the walk's member table, so that a member joins its reading
# where the walk lists it.
SOURCES = member_table.family("physics", "sources")


def source_member(net, mb, ctx):
    """The member's waveform by its help text and items; a voltage source
    (type 0) or a current source into its node (type -1); grounded, or
    between its two nodes."""
    name, d, nodes = mb.name, mb.d, mb.nodes
    tmax = ctx["dt"] * ctx["steps"]
    stop_of = lambda v: 2 * tmax if v == 0 else v

    def window(wave_of_s, start, stop):
        t0 = start
        return Wave(lambda t: wave_of_s(t - t0), None, start, stop_of(stop))

    voltage = name in ("AC1PHUG", "DC1PHUG") or d(1) >= 0
    floating = name in ("AC1PHUG", "DC1PHUG")
    phases = []  # (node, wave)
    if name == "AC1PH":
        f = d(3)
        rad = d(4) * 2 * math.pi * f if d(5) > 0 else math.radians(d(4))
        phases.append((nodes[0][0], sine(d(2), rad, f, d(6), stop_of(d(7)))))
    elif name == "AC1PHUG":
        f = d(2)
        rad = d(3) * 2 * math.pi * f if d(4) > 0 else math.radians(d(3))
        phases.append((nodes[0][0], sine(d(1), rad, f, d(5), stop_of(d(6)))))
    elif name == "AC3PH":
        f = d(3)
        for j in range(3):
            rad = d(4) * 2 * math.pi * f - 2 * j * math.pi / 3 if d(5) > 0 else math.radians(d(4) - 120 * j)
            phases.append((nodes[0][j], sine(d(2), rad, f, d(6), stop_of(d(7)))))
    elif name in ("ACSOURCE", "ACSRCMOD"):
        # "Num phases": 0 one phase; 1 three balanced phases of the first
        # phase's amplitude, angle and times, 120 degrees apart; 2 three
        # phases each of its own items
        form = round(d(18))
        f = d(5)
        scale = (SQ2 if round(d(19)) >= 1 else 1) / (math.sqrt(3) if round(d(19)) == 2 else 1)
        floating = round(d(20)) > 0
        mod = control_of(ctx, nodes[3][0]) if name == "ACSRCMOD" and len(nodes) > 3 and nodes[3][0] else None
        for j in range(1 if form == 0 else 3):
            k = j if form == 2 else 0
            rad = d(6 + k) * 2 * math.pi * f if round(d(17)) != 0 else math.radians(d(6 + k))
            if form == 1:
                rad -= 2 * j * math.pi / 3
            wave = sine(d(2 + k) * scale, rad, f, d(11 + k), stop_of(d(14 + k)))
            if mod is not None:
                # modulated by its control input, read a step late; the
                # steady state takes the amplitude as it stands
                wave.f = (lambda base: lambda t: base(t) * delayed(mod, ctx["dt"])(t))(wave.f)
            phases.append((nodes[0][j], wave))
    elif name == "DC1PH":
        phases.append((nodes[0][0], window(lambda s: d(2), d(3), d(4))))
    elif name == "DC1PHUG":
        phases.append((nodes[0][0], window(lambda s: d(1), d(2), d(3))))
    elif name == "RAMP":
        phases.append((nodes[0][0], window(lambda s: d(2) * min(s / d(3), 1.0), d(4), d(5))))
    elif name == "SLOPE_RA":
        # reaches A at T0, goes on to A1 at T1, and on along that line
        a, t0, a1, t1 = d(2), d(3), d(4), d(5)
        phases.append((nodes[0][0], window(lambda s: a * s / t0 if s <= t0 else a + (a1 - a) * (s - t0) / (t1 - t0),
                                           d(6), d(7))))
    elif name == "SAW10":
        # the engine's time since t = 0: A (t/T - trunc(t/T))
        phases.append((nodes[0][0], Wave(lambda t: d(2) * frac(t / d(3)), None, d(4), stop_of(d(5)))))
    elif name == "PULSE10":
        # A while t/T - trunc(t/T) - W <= 0
        phases.append((nodes[0][0], Wave(lambda t: d(2) if frac(t / d(3)) - d(4) <= 0 else 0.0, None, d(5),
                                         stop_of(d(6)))))
    elif name == "SURGE":
        phases.append((nodes[0][0], window(lambda s: d(2) * (math.exp(d(3) * s) - math.exp(d(4) * s)), d(5), d(6))))
    elif name == "HEIDLER":
        phases.append((nodes[0][0], window(heidler(d(2), d(3), d(4), d(5)), d(6), d(7))))
    elif name == "STANDLER":
        phases.append((nodes[0][0], window(lambda s: d(2) * (s / d(3)) ** d(4) * math.exp(-s / d(3)), d(5), d(6))))
    elif name in ("TWOEXPF", "HEIDLERF", "STANDLERF"):
        if round(d(len(mb.data))) != 0:
            raise SystemExit("%s is read here with Fitting 0: the wave from its typed times" % name)
        heidler_ = name == "HEIDLERF"
        start, stop = (d(7), d(8)) if heidler_ else (d(6), d(7))
        phases.append((nodes[0][0], window(fitted_surge(name, d(2), d(3), d(4), d(5) if heidler_ else 0), start,
                                           stop)))
    elif name == "CIGRE":
        if d(3) == 0 and d(4) == 0 and d(5) == 0:
            raise SystemExit("the median CIGRE wave of a peak alone has no reading here")
        import cigre_ref
        phases.append((nodes[0][0], window(cigre_ref.wave(d(2), d(3), d(4), d(5)), d(6), d(7))))
    for k, (node, wave) in enumerate(phases):
        other = nodes[1][k] if floating else ""
        if voltage:
            net.vsource(node, other, wave)
        else:
            net.isource(node, other, wave)


# ---------------------------------------------------------------- switches

class Switch:
    """An ideal switch of resistance `ron` when closed. `rule(sw, t0, t1,
    i0, i1, v0, v1)` gives the new state and whether it holds already at the
    end of the step (a change inside the step) or from the next one."""

    def __init__(self, net, a, b, ron, closed_ss, closed_first, rule):
        self.a, self.b, self.ron = a, b, ron
        self.na, self.nb = net.node(a), net.node(b)
        self.closed = closed_ss
        self.closed_first = closed_first
        self.rule = rule
        self.opened = -1.0  # time of the latest opening; -1 open at the start
        self.closed_at = 0.0
        self.flashes = 0
        net.switches.append(self)
        net.outputs.append(("i: " + a + "-" + b, lambda x, step: self.current(x)))
        net.outputs.append(("v: " + a + "-" + b, lambda x, step: net.value(x, a) - net.value(x, b)))

    def voltage(self, x):
        return (x[self.na] if self.na is not None else 0.0) - (x[self.nb] if self.nb is not None else 0.0)

    def current(self, x):
        return self.voltage(x) / self.ron if self.closed else 0.0

    def stamp(self, a, closed):
        if closed:
            for r, c, v in ((self.na, self.na, -1), (self.nb, self.nb, -1), (self.na, self.nb, 1), (self.nb, self.na, 1)):
                if r is not None and c is not None:
                    a[r, c] += v / self.ron


def time_switch(close_at, open_at, imar, reclose=0.0, reopen=0.0):
    """Closes at its closing time (and at `reclose`), opens at the first
    current zero (or below the margin) once its opening time has come (and
    again after `reopen`)."""

    def rule(sw, t0, t1, i0, i1, v0, v1):
        if not sw.closed:
            for t in (close_at, reclose):
                if t0 < t <= t1:
                    # a change at the very end of the step holds from the next
                    return True, t < t1 - 1e-9 * (t1 - t0)
            return False, False
        due = t1 >= open_at and (reclose == 0 or t0 < reclose)
        due = due or (reopen != 0 and reopen <= t0)
        if due and (abs(i1) <= imar or i0 * i1 < 0):
            return False, True
        return True, False
    return rule


SWITCHES = member_table.family("physics", "switches")


def switch_member(net, mb, ctx):
    name, d, nodes = mb.name, mb.d, mb.nodes
    ron = ctx.get("switchres", 1e-6)
    pairs = list(zip(nodes[0], nodes[1]))
    if name in ("TSWITCH", "SWITCHTC"):
        t1 = d(1)
        rule = time_switch(t1, d(2), d(3), d(4) if name == "TSWITCH" else 0, d(5) if name == "TSWITCH" else 0)
        for a, b in pairs:
            Switch(net, a, b, ron, t1 < 0, t1 <= 0, rule)
    elif name == "SWITCH_3":
        for a, b in pairs:
            Switch(net, a, b, ron, d(1) < 0, d(1) < 0, time_switch(d(1), d(2), d(3)))
    elif name == "SWIT_3XT":
        for k, (a, b) in enumerate(pairs):
            c, o = d(2 * k + 1), d(2 * k + 2)
            Switch(net, a, b, ron, c < 0, c < 0, time_switch(c, o, d(7)))
    elif name == "SWMEAS":
        for a, b in pairs:
            Switch(net, a, b, ron, True, True, lambda sw, *args: (True, False))
    elif name == "SELECTN":
        a = nodes[0][round(d(2)) - 1]
        Switch(net, a, nodes[1][0], ron, True, True, lambda sw, *args: (True, False))
    elif name in ("SYSTSWIT", "SW_SYST", "STATSWIT", "SW_STAT"):
        # an independent switch closing once at its time T (a statistic one
        # without deviation)
        t = d(1) if name == "SYSTSWIT" else d(2)
        for a, b in pairs:
            Switch(net, a, b, ron, t < 0, t <= 0, time_switch(t, math.inf, 0))
    elif name == "SWITCHVC":
        # closes from T_cl on when the voltage across it passes V_fl; opens
        # at a current within Imar (or its zero) once T_de has passed
        # since it closed; and may close again
        tcl, tde, imar, vfl = d(1), d(2), d(3), d(4)

        def rule(sw, t0, t1, i0, i1, v0, v1):
            if not sw.closed:
                if t1 >= tcl and abs(v1) > vfl:
                    past = abs(v0) >= vfl or t0 < tcl
                    sw.closed_at = max(t0, tcl) if past else t0 + (t1 - t0) * (vfl - abs(v0)) / (abs(v1) - abs(v0))
                    return True, True
                return False, False
            if t1 > sw.closed_at + tde and (abs(i1) <= imar or i0 * i1 < 0):
                return False, True
            return True, False
        for a, b in pairs:
            Switch(net, a, b, ron, False, False, rule)
    elif name in ("SW_TACS", "TACSSWIT"):
        # closed while its control signal is positive; when the signal
        # goes, open at once (GIFU) or at the first current zero after
        # that instant
        src = [m for m in ctx["members"] if m.name == "DC_01" and m.nodes[0][0] == nodes[2][0]]
        if not src:
            raise SystemExit("%s is read here with its control signal from a DC_01 source" % name)
        sig = control_series(src[0], ctx["dt"], ctx["steps"])
        went = src[0].d(3) if src[0].d(3) != 0 else math.inf
        gifu = name == "SW_TACS" and round(d(2)) > 0
        step_of = lambda t: int(round(t / ctx["dt"]))

        def rule(sw, t0, t1, i0, i1, v0, v1):
            on = sig[step_of(t1)] > 0
            if not sw.closed:
                return (True, True) if on else (False, False)
            if on:
                return True, False
            if gifu:
                return False, True
            if i1 == 0 or i0 * i1 < 0:
                zero = t0 + (t1 - t0) * i0 / (i0 - i1)
                if zero >= went:
                    return False, True
            return True, False
        for a, b in pairs:
            Switch(net, a, b, ron, d(1) > 0, d(1) > 0, rule)
    elif name == "DIODE":
        vig, ihold = d(1), d(2)

        def rule(sw, t0, t1, i0, i1, v0, v1):
            if not sw.closed:
                return (True, True) if v1 > vig + 1e-8 else (False, False)
            return (False, True) if i1 < ihold + 1e-8 else (True, False)
        for a, b in pairs:
            Switch(net, a, b, ron, d(4) > 0, d(4) > 0, rule)


# ---------------------------------------------------------------- nonlinear branches

def working_points(xs, ys, mirror_at_zero=True):
    """The characteristic as given when its first ordinate is at most 0,
    else the positive half given and mirrored through the origin."""
    if ys[0] <= 0 or not mirror_at_zero:
        return list(xs), list(ys)
    return [-v for v in reversed(xs)] + list(xs), [-v for v in reversed(ys)] + list(ys)


class Pwl:
    """A piecewise-linear branch from a to b: current over voltage (a
    resistor), or current over flux (an inductor, the flux an unknown of the
    circuit). Beyond its ends the end segments go on."""

    def __init__(self, net, a, b, xs, ys, flux=False, in_steady=None):
        self.net, self.a, self.b = net, a, b
        self.na, self.nb = net.node(a), net.node(b)
        self.xs, self.ys = xs, ys
        self.seg = (len(xs) - 2) // 2  # the middle segment
        self.in_steady = in_steady  # admittance in the steady state, or None
        self.flux = net.var() if flux else None
        if flux:
            net.add(net.E, self.flux, self.flux, 1.0)
            net.add(net.A, self.flux, self.na, 1.0)
            net.add(net.A, self.flux, self.nb, -1.0)
        self.i0 = 0.0  # at t = 0: its current in the steady state, if it has one
        net.nonlinear.append(self)
        net.outputs.append(("i: " + a + "-" + b, lambda x, step: self.i0 if step == 0 else self.current(x)))
        net.outputs.append(("v: " + a + "-" + b, lambda x, step: self.voltage(x)))

    def voltage(self, x):
        return (x[self.na] if self.na is not None else 0.0) - (x[self.nb] if self.nb is not None else 0.0)

    def argument(self, x):
        return x[self.flux] if self.flux is not None else self.voltage(x)

    def line(self, k):
        g = (self.xs[k + 1] - self.xs[k]) / (self.ys[k + 1] - self.ys[k])
        return g, self.xs[k] - g * self.ys[k]

    def current(self, x):
        g, c = self.line(self.seg)
        return g * self.argument(x) + c

    def segment_of(self, y):
        k = 0
        while k < len(self.ys) - 2 and y > self.ys[k + 1]:
            k += 1
        return k

    def stamp(self, a, b):
        g, c = self.line(self.seg)
        col = self.flux if self.flux is not None else None
        for node, s in ((self.na, -1.0), (self.nb, 1.0)):
            if node is None:
                continue
            if col is None:
                if self.na is not None:
                    a[node, self.na] += s * g
                if self.nb is not None:
                    a[node, self.nb] -= s * g
            else:
                a[node, col] += s * g
            b[node] += s * c



class TimedResistor:
    """A resistance that takes `r_steady` in the steady state and r(step)
    in the time loop; its current is an unknown of its own, so that a
    vanishing resistance still gives it to full precision."""

    def __init__(self, net, a, b, r_steady, r_at):
        self.a, self.b = a, b
        self.na, self.nb = net.node(a), net.node(b)
        self.r_steady, self.r_at = r_steady, r_at
        self.j = net.var()
        net.add(net.A, self.na, self.j, -1.0)
        net.add(net.A, self.nb, self.j, 1.0)
        net.add(net.A, self.j, self.na, 1.0)
        net.add(net.A, self.j, self.nb, -1.0)
        net.timed.append(self)
        net.outputs.append(("i: " + a + "-" + b, lambda x, step: x[self.j]))
        net.outputs.append(("v: " + a + "-" + b, lambda x, step: net.value(x, a) - net.value(x, b)))

    def r(self, step):
        return self.r_steady if step == 0 else self.r_at(step)

    def stamp(self, a, step):
        a[self.j, self.j] -= self.r(step)


class Arrester:
    """A memoryless branch of current law(v) from a to b behind a series gap
    that flashes over when the voltage across it, open, reaches `level`
    and conducts until its current passes zero (level 0: no gap). The
    network is solved with it by Newton's method; it is no part of the
    steady state."""

    def __init__(self, net, a, b, law, level):
        self.na, self.nb = net.node(a), net.node(b)
        self.law, self.level = law, level
        self.closed = level <= 0
        net.smooth.append(self)
        net.outputs.append(("i: " + a + "-" + b, lambda x, step: self.current(x) if step else 0.0))
        net.outputs.append(("v: " + a + "-" + b, lambda x, step: self.voltage(x)))

    def voltage(self, x):
        return (x[self.na] if self.na is not None else 0.0) - (x[self.nb] if self.nb is not None else 0.0)

    def current(self, x):
        return self.law(self.voltage(x))[0] if self.closed else 0.0

    def linearise(self, m, rhs, x):
        i, g = self.law(self.voltage(x))
        c = i - g * self.voltage(x)
        for r, s in ((self.na, 1.0), (self.nb, -1.0)):
            if r is None:
                continue
            rhs[r] -= s * c
            for k, t in ((self.na, 1.0), (self.nb, -1.0)):
                if k is not None:
                    m[r, k] += s * t * g

    def rule(self, i0, i1, v1):
        """The gap's new state, None when it stays."""
        if self.level <= 0:
            return None
        if not self.closed:
            return True if abs(v1) >= self.level else None
        return False if i0 != 0 and (i1 == 0 or i0 * i1 < 0) else None


def power_law_between(currents, voltages, imin):
    """The current of an arrester over its voltage from its points: i over
    v a power law between neighbouring points, the first one's below the
    first point down to the current imin, the last one's above the last
    point; below imin a straight line through the origin. Odd in v;
    returns (i, di/dv)."""
    pts = sorted(zip(voltages, currents))
    vs, cs = [p[0] for p in pts], [p[1] for p in pts]
    qs = [math.log(cs[k + 1] / cs[k]) / math.log(vs[k + 1] / vs[k]) for k in range(len(vs) - 1)]
    vmin = vs[0] * (imin / cs[0]) ** (1 / qs[0])

    def law(v):
        a = abs(v)
        if a < vmin:
            return imin * v / vmin, imin / vmin
        k = 0
        while k < len(qs) - 1 and a > vs[k + 1]:
            k += 1
        i = cs[k] * (a / vs[k]) ** qs[k]
        return math.copysign(i, v), qs[k] * i / a
    return law


NONLINEAR = member_table.family("physics", "nonlinear branches")


def diode_points(mb):
    """The conducting characteristic of a diode of model 1 (piecewise
    linear: R_rev below the knee V_f, R_f above it) or 2 (the exponential
    law sampled up to V_max), as (currents, voltages)."""
    d = mb.d
    model = round(d(1))
    rr = d(7)
    if model == 1:
        vf, rf = d(2), d(4)
        vm = max(2 * vf, 2.0)
        return [-1 / rr, vf / rr, vf / rr + (vm - vf) / rf], [-1.0, vf, vm]
    vt = d(2) if abs(d(2)) > 1e-12 else 0.025852
    isat, vmax, m = d(8), d(9), round(d(10))
    vs = [vmax * h / d(10) for h in range(m + 1)]
    return [-1 / rr] + [isat * (math.exp(v / vt) - 1) for v in vs], [-1.0] + vs


def nonlinear_member(net, mb, ctx):
    name, d, nodes = mb.name, mb.d, mb.nodes
    a, b = nodes[0][0], nodes[1][0]
    pts = mb.points
    xs, ys = pts[0::2], pts[1::2]
    w = 2 * math.pi * net.freq
    if name == "NLINRES":
        if d(1) != 0:
            raise SystemExit("a gap of NLINRES has no reading here")
        # a type-99 resistor is no part of the steady state
        Pwl(net, a, b, *working_points(xs, ys))
    elif name == "DIODEN":
        model = round(d(1))
        if round(d(14)) > 0:
            raise SystemExit("a snubber of DIODEN has no reading here")
        if model == 0:
            vig, ihold = d(2), d(3)

            def rule(sw, t0, t1, i0, i1, v0, v1):
                if not sw.closed:
                    return (True, True) if v1 > vig + 1e-8 else (False, False)
                return (False, True) if i1 < ihold + 1e-8 else (True, False)
            Switch(net, a, b, d(4), d(6) > 0, d(6) > 0, rule)
        else:
            cx, cy = diode_points(mb) if model in (1, 2) else (xs, ys)
            Pwl(net, a, b, *working_points(cx, cy))
    elif name == "NLRES92":
        if not (d(3) < 0 and d(1) == -1):
            raise SystemExit("NLRES92 is read here conducting from the start and never resealing")
        # the characteristic in series with R_ser
        px, py = working_points(xs, ys)
        mid = a + "~" + str(net.count)
        k = (len(px) - 2) // 2
        y_seg = px[k + 1] / (py[k + 1] + px[k + 1] * d(2))
        p = Pwl(net, a, mid, px, py, in_steady=None)
        net.outputs = net.outputs[:-2]
        if d(2) != 0:
            net.resistor(mid, b, d(2))
        else:
            net.ideal(mid, b, "", "", 1.0)
        phasor = 1 / (py[k + 1] / px[k + 1] + d(2))
        net.steady_pwl.append((p, phasor, a, b))
        net.outputs.append(("i: " + a + "-" + b, lambda x, step: p.i0 if step == 0 else p.current(x)))
        net.outputs.append(("v: " + a + "-" + b, lambda x, step: net.value(x, a) - net.value(x, b)))
    elif name in ("NLININD", "NLIND93"):
        fx, fy = working_points(xs, ys, name == "NLININD" or ys[0] != 0)
        if name == "NLIND93" and ys[0] == 0 and xs[0] == 0:
            fx, fy = working_points(xs[1:], ys[1:])
        p = Pwl(net, a, b, fx, fy, flux=True)
        # the steady state: the linear inductance Psi_ss/I_ss
        if d(2) != 0:
            y = -1j * d(1) / (d(2) * w)
            net.steady_pwl.append((p, y, a, b))
            net.initial_flux.append((p, lambda xs_, a=a, b=b, w=w: (net.ss_voltage(a, b) / (1j * w)).real))
    elif name == "TACSRES":
        ctl = [m for m in ctx["members"] if m.name == "DC_01"]
        if not ctl:
            raise SystemExit("TACSRES is read here with a DC_01 control source")
        c = ctl[0]
        tmax = ctx["dt"] * ctx["steps"]
        start, stop = c.d(2), (2 * tmax if c.d(3) == 0 else c.d(3))
        always = start <= 0 and stop >= tmax
        level = lambda step: c.d(1) if (always or step * ctx["dt"] >= start) and step * ctx["dt"] < stop else 0.0
        TimedResistor(net, a, b, d(1), lambda step: level(step) if abs(level(step)) > 1e-12 else 1e-12)
    elif name in ("NLINR_T", "NLRES91"):
        # the points give the resistance over time, straight lines between
        # them, the first before the first and the last after the last;
        # the first holds in the steady state
        for p, q in zip(nodes[0], nodes[1]):
            TimedResistor(net, p, q, ys[0], lambda step: float(np.interp(step * ctx["dt"], xs, ys)))
    elif name in ("MOV", "MOV_3", "MOVN"):
        # the points (current, voltage) scaled by the multipliers, columns
        # in parallel; the lowest current is the typed characteristic's
        positive = lambda v: v if v > 0 else 1.0
        vm, im = positive(d(5)), positive(d(4)) * positive(d(3))
        imin = d(7) if name == "MOVN" else 1e-3
        law = power_law_between([c * im for c in xs], [v * vm for v in ys], imin * im)
        for p, q in zip(nodes[0], nodes[1]):
            Arrester(net, p, q, law, d(2) * d(1) * vm)


CONTROL_SOURCES = {"DC_01": (2, 3), "AC_02": (4, 5), "PULSE_03": (4, 5), "RAMP_04": (3, 4), "RAMPSTEP": (3, 4)}


def control_series(mb, dt, steps):
    """The signal of a control source at every step, by its help text: 0 at
    t = 0, before the first control pass; an inactive source keeps its
    value. The pulse train, the sawtooth and the ramp step count from their
    start time, also one before t = 0; the sine runs in the time since
    t = 0."""
    name, d = mb.name, mb.d
    tmax = dt * steps
    out = np.zeros(steps + 1)
    a, b = CONTROL_SOURCES[name]
    start, stop = d(a), d(b)
    if name == "AC_02":
        start = max(start, 0.0)
    stop = 2 * tmax if stop == 0 else stop
    always = start <= 0 and stop >= tmax
    last = 0.0
    for n in range(1, steps + 1):
        t = n * dt
        active = always or t >= start
        if not active:
            pass
        elif name == "DC_01":
            last = d(1) if t < stop else 0.0
        elif t < stop:
            if name == "AC_02":
                last = d(1) * math.cos(2 * math.pi * d(2) * t + math.radians(d(3)))
            elif name == "PULSE_03":
                last = d(1) if math.fmod(t - start, d(2)) <= d(3) else 0.0
            elif name == "RAMP_04":
                last = d(1) * math.fmod(t - start, d(2)) / d(2)
            else:
                last = d(1) if abs(d(2)) <= 1e-12 else d(1) * min((t - start) / d(2), 1.0)
        out[n] = last
    return out


def control_of(ctx, signal):
    """The series of the control source of the case that writes `signal`."""
    for m in ctx["members"]:
        if m.name in CONTROL_SOURCES and m.nodes and m.nodes[0][0] == signal:
            return control_series(m, ctx["dt"], ctx["steps"])
    return None


def delayed(series, dt):
    """What the network reads of a control signal at time t: the signal of
    the step before, the control system being solved after the network."""
    return lambda t: series[max(int(round(t / dt)) - 1, 0)]


# ---------------------------------------------------------------- control blocks

def control_case(case):
    """Sources and blocks of the control system, each block read by its help
    text: a block's output at a step follows from its inputs of the same
    step; transfer functions by the bilinear (trapezoidal) transform from
    rest. Every signal is 0 at t = 0, before the first control pass."""
    import scipy.signal
    dt, steps = case["dt"], case["steps"]
    tmax = dt * steps
    signals = {}
    columns = []

    def signal(name):
        return signals.setdefault(name, np.zeros(steps + 1))

    for mb in case["members"]:
        name, d = mb.name, mb.d
        node = {t: g[0] for t, g in zip(mb.terminals, mb.nodes)}
        out = signal(node.get("OUT", node.get("N", "")))
        times = np.arange(steps + 1) * dt
        if name in CONTROL_SOURCES:
            out[:] = control_series(mb, dt, steps)
            continue
        if name == "TCONST":
            out[1:] = d(1)
            continue
        x1 = signal(node.get("IN", node.get("IN1", "")))
        x2 = signal(node.get("IN2", ""))
        funcs = {
            "ABS": abs, "SQR": lambda x: x * x, "SQRT": math.sqrt, "EXP": math.exp, "LOG": math.log,
            "LOG10": math.log10, "SIN": math.sin, "COS": math.cos, "TAN": math.tan,
            "COTAN": lambda x: 1 / math.tan(x), "ASIN": math.asin, "ACOS": math.acos, "ATAN": math.atan,
            "SINH": math.sinh, "COSH": math.cosh, "TANH": math.tanh, "NEG": lambda x: -x,
            "RAD": math.radians, "DEG": math.degrees, "MULTK": lambda x: d(1) * x,
            "NOT": lambda x: 1.0 if x <= 0 else 0.0,
        }
        pairs = {
            "SUM2": lambda a, b: a + b, "DIFF2": lambda a, b: a - b, "MULT2": lambda a, b: a * b,
            "DIV2": lambda a, b: a / b, "POW": lambda a, b: a ** b,
            "AND": lambda a, b: float(a > 0 and b > 0), "OR": lambda a, b: float(a > 0 or b > 0),
            "NAND": lambda a, b: float(not (a > 0 and b > 0)), "NOR": lambda a, b: float(a <= 0 and b <= 0),
            "GT": lambda a, b: float(a > b), "GE": lambda a, b: float(a >= b),
            "EQ": lambda a, b: float(abs(a - b) <= max(min(abs(a), abs(b)) * 1e-12, 1e-12)),
            "NEQ": lambda a, b: float(not abs(a - b) <= max(min(abs(a), abs(b)) * 1e-12, 1e-12)),
        }
        tfs = {
            "INTEGRAL": lambda: ([d(1)], [1, 0]),
            "DERIV": lambda: ([d(1), 0], [1]),
            "LO_PASS": lambda: ([d(1)], [d(2), 1]),
            "HI_PASS": lambda: ([d(1), 0], [d(2), 1]),
            "TRANSF1": lambda: ([d(1) * d(3), d(1) * d(2)], [d(5), d(4)]),
            "TRANSF": lambda: ([d(1) * d(2 + k) for k in range(7, -1, -1)], [d(10 + k) for k in range(7, -1, -1)]),
            "TRANSFK": lambda: ([d(1)], [1]),
        }
        if name in funcs:
            f = funcs[name]
            out[1:] = [f(v) for v in x1[1:]]
        elif name in pairs:
            f = pairs[name]
            out[1:] = [f(a, b) for a, b in zip(x1[1:], x2[1:])]
        elif name in tfs:
            b, a = (np.trim_zeros(np.array(c, dtype=float), "f") for c in tfs[name]())
            bd, ad = scipy.signal.bilinear(b, a, fs=1 / dt)
            out[:] = scipy.signal.lfilter(bd, ad, x1)
        else:
            raise KeyError(name)
    for p in case["probes"]:
        columns.append(("t: " + p, signal(p)))
    rows = [[n * dt] + [col[n] for _, col in columns] for n in range(steps + 1)]
    return [name for name, _ in columns], rows


# ---------------------------------------------------------------- solving

def solve_case(case):
    if case.get("control"):
        return control_case(case)
    dt, steps, freq = case["dt"], case["steps"], case["freq"]
    net = Net(freq, dt)
    for line in case["harness"]:
        kind = line[0]
        if kind == "R":
            net.resistor(line[1], line[2], float(line[3]))
        elif kind == "V":
            peak, deg, hz, start = (float(v) for v in line[3:7])
            net.vsource(line[1], line[2], sine(peak, math.radians(deg), hz, start))
    for mb in case["members"]:
        member_network(net, mb, case)
    for p in case["probes"]:
        net.node(p)
        net.outputs.append(("v: " + p, lambda x, step, p=p: net.value(x, p)))
    return run(net, steps, freq, dt)


def dense(m, n, dtype=float):
    a = np.zeros((n, n), dtype=dtype)
    for (r, c), v in m.items():
        a[r, c] += v
    return a


def run(net, steps, freq, dt):
    n = net.count
    w = 2 * math.pi * freq
    E, A0 = dense(net.E, n), dense(net.A, n)

    def with_sources(a, on, dtype=float, closed=None):
        """A with the rows of the voltage sources: on, the source's voltage;
        off, no current; and the switches closed or open."""
        a = a.astype(dtype)
        for sw, c in zip(net.switches, closed if closed is not None else [sw.closed for sw in net.switches]):
            sw.stamp(a, c)
        for (j, na, nb, wave), o in zip(net.vsources, on):
            if o:
                if na is not None:
                    a[j, na] += 1.0
                if nb is not None:
                    a[j, nb] -= 1.0
            else:
                a[j, j] += 1.0
        return a

    # steady state: (jwE - A) X = B U, with the segments' exact two-ports
    ss = dict((k, complex(v)) for k, v in net.ss.items())
    for ln in net.lines:
        ln.steady(ss)
    for _, y, a, b in net.steady_pwl:
        na, nb = net.node(a), net.node(b)
        for r, c, v in ((na, na, -y), (nb, nb, -y), (na, nb, y), (nb, na, y)):
            if r is not None and c is not None:
                ss[(r, c)] = ss.get((r, c), 0) + v
    for tr in net.timed:
        ss[(tr.j, tr.j)] = ss.get((tr.j, tr.j), 0) - tr.r_steady
    steady_on = [wave.phasor is not None for _, _, _, wave in net.vsources]
    Y = 1j * w * E - with_sources(A0, steady_on, complex, [sw.closed for sw in net.switches]) - dense(ss, n, complex)
    U = np.zeros(n, dtype=complex)
    for row, coef, wave in net.sources:
        if wave.phasor is not None:
            U[row] += coef * wave.phasor
    for (j, _, _, wave), o in zip(net.vsources, steady_on):
        if o:
            U[j] -= wave.phasor
    xs = np.linalg.solve(Y, U) if n else U
    net.ss_voltage = lambda a, b: (xs[net.node(a)] if net.node(a) is not None else 0) - (
        xs[net.node(b)] if net.node(b) is not None else 0)
    for ln in net.lines:
        ln.start(xs, w, dt)
    x = xs.real.copy()
    for k, v in net.initial:
        x[k] = v
    for p, y, a, b in net.steady_pwl:
        p.i0 = (y * net.ss_voltage(a, b)).real
    for p, f in net.initial_flux:
        x[p.flux] = f(xs)

    def on_at(step):
        if step == 0:
            return steady_on
        return [wave.on(step * dt) for _, _, _, wave in net.vsources]

    diff = np.any(E != 0, axis=1)

    def b_at(step):
        b = np.zeros(n)
        t = step * dt
        for row, coef, wave in net.sources:
            if step == 0:
                b[row] += coef * (wave.phasor.real if wave.phasor is not None else 0.0)
            else:
                b[row] += coef * wave.at(t)
        for (j, _, _, wave), o in zip(net.vsources, on_at(step)):
            if o:
                b[j] -= wave.phasor.real if step == 0 else wave.at(t)
        for ln in net.lines:
            hp, hq = ln.history(step)
            for k, v in ln.p.w.items():
                b[k] += v * hp
            for k, v in ln.q.w.items():
                b[k] += v * hq
        return b

    h = dt / 2
    solvers = {}

    def step_matrices(on, step):
        closed = [sw.closed for sw in net.switches]
        segs = [p.seg for p in net.nonlinear]
        timed = [tr.r(step) for tr in net.timed]
        key = (tuple(on), tuple(closed), tuple(segs), tuple(timed))
        if key not in solvers:
            A = with_sources(A0, on, float, closed)
            offsets = np.zeros(n)
            for p in net.nonlinear:
                p.stamp(A, offsets)
            for tr in net.timed:
                tr.stamp(A, step)
            M = np.where(diff[:, None], E - h * A, -A)
            P = np.where(diff[:, None], E + h * A, 0)
            solvers[key] = (np.linalg.inv(M), P, offsets, M)
        return solvers[key]

    def newton(M, rhs, x):
        """The step's solution with the conducting memoryless branches, from
        the linearisation at x."""
        active = [s for s in net.smooth if s.closed]
        if not active:
            return np.linalg.solve(M, rhs)
        for _ in range(200):
            m, r = M.copy(), rhs.copy()
            for s in active:
                s.linearise(m, r, x)
            xn = np.linalg.solve(m, r)
            if np.max(np.abs(xn - x)) <= 1e-14 * max(1.0, np.max(np.abs(xn))):
                return xn
            x = xn
        raise SystemExit("Newton's method does not converge")

    b0 = b_at(0)
    rows = [[0.0] + [f(x, 0) for _, f in net.outputs]]
    for step in range(1, steps + 1):
        if step == 1:
            for sw in net.switches:
                sw.closed = sw.closed_first
        b1 = b_at(step)
        before = [(sw.current(x), sw.voltage(x)) for sw in net.switches]
        gaps = [s.current(x) for s in net.smooth]
        later = []
        for attempt in range(len(net.switches) + 20 * len(net.nonlinear) + 2 * len(net.smooth) + 1):
            inv, P, offsets, M = step_matrices(on_at(step), step)
            rhs = np.where(diff, P @ x + h * (b1 + b0), b1 + offsets)
            x1 = newton(M, rhs, x) if net.smooth else inv @ rhs
            moved = False
            for p in net.nonlinear:
                k = p.segment_of(p.argument(x1))
                if k != p.seg:
                    p.seg = k
                    moved = True
            if moved:
                continue
            inside = False
            for g, i0 in zip(net.smooth, gaps):
                state = g.rule(i0, g.current(x1), g.voltage(x1))
                if state is not None:
                    g.closed = state
                    inside = True
            for sw, (i0, v0) in zip(net.switches, before):
                state, now = sw.rule(sw, (step - 1) * dt, step * dt, i0, sw.current(x1), v0, sw.voltage(x1))
                if state != sw.closed:
                    if now:
                        sw.closed = state
                        inside = True
                    else:
                        later.append((sw, state))
            if not inside:
                break
            later = []
        x = x1
        for ln in net.lines:
            ln.advance(x)
        rows.append([step * dt] + [f(x, step) for _, f in net.outputs])
        for sw, state in later:
            sw.closed = state
        b0 = b1
    return [name for name, _ in net.outputs], rows


# ---------------------------------------------------------------- input

def cases(lines):
    case = None
    mb = None
    for raw in lines:
        f = raw.split()
        if not f:
            continue
        key = f[0]
        if key == "case":
            case = {"id": f[1], "harness": [], "members": [], "probes": [], "xopt": 0.0, "copt": 0.0, "freq": 50.0}
        elif key in ("dt", "freq", "xopt", "copt"):
            case[key] = float(f[1])
        elif key == "steps":
            case["steps"] = int(f[1])
        elif key == "member":
            mb = Member(f[1], [], [], [], [])
            case["members"].append(mb)
        elif key == "nodes":
            # TERMINAL=NAME,NAME,.. per drawn node
            mb.terminals = [g.split("=")[0].upper() for g in f[1:]]
            mb.nodes = [["" if n == "-" else n for n in g.split("=")[1].split(",")] for g in f[1:]]
        elif key == "data":
            mb.data = [float(v) for v in f[1:]]
        elif key == "names":
            mb.names = f[1:]
        elif key == "points":
            mb.points = [float(v) for v in f[1:]]
        elif key == "probe":
            case["probes"] += f[1:]
        elif key == "control":
            case["control"] = True
        elif key == "end":
            yield case
        else:
            case["harness"].append(f)


def main(path):
    out = []
    with open(path) as f:
        for case in cases(f):
            try:
                names, rows = solve_case(case)
            except KeyError as e:
                out.append("case %s\nunknown %s\n" % (case["id"], e.args[0]))
                continue
            except SystemExit as e:
                out.append("case %s\nunknown %s\n" % (case["id"], e.code))
                continue
            out.append("case %s\n" % case["id"])
            out.append("".join("col %s\n" % n for n in names))
            out.append("".join("row " + " ".join(repr(float(v)) for v in r) + "\n" for r in rows))
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
