#!/usr/bin/env python3
"""Writes the humanoid clips to content/Animations/*.json.

The clips are authored here as poses (Euler degrees per bone, a hips offset in metres) and written
out as dense keys, so the game's slerp between neighbouring keys follows the eased motion. Run it
again after changing a pose; the game reads only the JSON.

Bone frame: the character faces +z, +x is its right, +y up. A limb hangs down its -y axis, so a
positive x rotation swings it backward and a negative one forward; on the left arm a negative z
rotation lifts it outward, on the right arm a positive one.
"""
import json
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Animations")

BONES = ["Hips", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand",
         "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
         "RightUpperLeg", "RightLowerLeg", "RightFoot"]

# The relaxed standing pose every clip starts from.
NEUTRAL = {
    "LeftUpperArm": (2, 0, -6), "RightUpperArm": (2, 0, 6),
    "LeftLowerArm": (-10, 0, 0), "RightLowerArm": (-10, 0, 0),
    "HipsPos": (0, 0, 0),
}

# Seated at the wheel: the root is the seat point, the hip joints 0.08 m above it, the back reclined
# about 26 degrees (head top about 0.87 m above the seat) with the head turned level again.
SEATED_HIPS_Y = 0.08 - 0.99
SEATED = {
    "HipsPos": (0, SEATED_HIPS_Y, 0.02),
    "Spine": (-18, 0, 0), "Chest": (-8, 0, 0), "Neck": (10, 0, 0), "Head": (16, 0, 0),
    "LeftUpperLeg": (-84, 0, -5), "RightUpperLeg": (-84, 0, 5),
    "LeftLowerLeg": (48, 0, 0), "RightLowerLeg": (45, 0, 0),
    "LeftFoot": (18, 0, 0), "RightFoot": (20, 0, 0),
    "LeftUpperArm": (-52, 0, 8), "RightUpperArm": (-52, 0, -8),
    "LeftLowerArm": (-38, 0, 0), "RightLowerArm": (-38, 0, 0),
}


# Astride a motorbike: the root is the seat point, the hips on it, knees forward and out to the foot
# pegs below, the back leaning forward over the tank and the arms out to the bars.
RIDING = {
    "HipsPos": (0, SEATED_HIPS_Y, 0),
    "Spine": (18, 0, 0), "Chest": (8, 0, 0), "Neck": (-14, 0, 0), "Head": (-12, 0, 0),
    "LeftUpperLeg": (-62, 0, -14), "RightUpperLeg": (-62, 0, 14),
    "LeftLowerLeg": (88, 0, 0), "RightLowerLeg": (88, 0, 0),
    "LeftFoot": (-20, 0, 0), "RightFoot": (-20, 0, 0),
    "LeftUpperArm": (-62, 0, -10), "RightUpperArm": (-62, 0, 10),
    "LeftLowerArm": (-24, 0, 0), "RightLowerArm": (-24, 0, 0),
}


def ik_event(time, name):
    """A limb-placement event the bike listens for (sent through AnimationEvents)."""
    return {"time": time, "function": "OnAnimationEvent", "string": name}


def full(pose):
    """A pose with every bone present (missing ones at neutral, else at rest)."""
    out = {b: (0, 0, 0) for b in BONES}
    out["HipsPos"] = (0, 0, 0)
    for k, v in NEUTRAL.items():
        out[k] = v
    for k, v in pose.items():
        out[k] = v
    return out


def merge(*poses):
    out = {}
    for p in poses:
        out.update(p)
    return out


def ease(u):
    return u * u * (3 - 2 * u)


def lerp3(a, b, u):
    return tuple(a[i] + (b[i] - a[i]) * u for i in range(3))


def r(v, digits=2):
    return round(v + 0.0, digits)


def clip_from_poses(name, keys, loop=False, step=0.1, events=None):
    """keys: [(time, pose)]; eased between poses, sampled every `step` seconds."""
    keys = [(t, full(p)) for t, p in keys]
    length = keys[-1][0]
    times = []
    t = 0.0
    while t < length - 1e-6:
        times.append(round(t, 4))
        t += step
    times.append(length)

    def pose_at(t):
        for i in range(len(keys) - 1):
            t0, p0 = keys[i]
            t1, p1 = keys[i + 1]
            if t0 <= t <= t1:
                u = ease((t - t0) / (t1 - t0)) if t1 > t0 else 1.0
                return {k: lerp3(p0[k], p1[k], u) for k in p0}
        return keys[-1][1]

    samples = [(t, pose_at(t)) for t in times]
    return write(name, length, loop, samples, events)


def clip_from_function(name, length, fn, samples_per_cycle, events=None):
    """fn(phase in [0, 1)) -> pose; a looping cycle sampled evenly, last key equal to the first."""
    samples = []
    for i in range(samples_per_cycle + 1):
        p = i / samples_per_cycle
        samples.append((round(length * p, 4), full(fn(p % 1.0))))
    return write(name, length, True, samples, events)


def write(name, length, loop, samples, events):
    bones = []
    for b in BONES:
        vals = [s[1][b] for s in samples]
        if all(abs(c) < 1e-6 for v in vals for c in v):
            continue  # this clip leaves the bone at rest
        bones.append({"bone": b, "euler": [[t, r(v[0]), r(v[1]), r(v[2])] for (t, _), v in zip(samples, vals)]})
    hips = [s[1]["HipsPos"] for s in samples]
    hips_entry = next((e for e in bones if e["bone"] == "Hips"), None)
    if hips_entry is None:
        hips_entry = {"bone": "Hips"}
        bones.insert(0, hips_entry)
    hips_entry["position"] = [[t, r(v[0], 3), r(v[1], 3), r(v[2], 3)] for (t, _), v in zip(samples, hips)]
    hips_entry["positionInterpolation"] = "hermite"
    clip = {"name": name, "length": length, "loop": loop}
    if events:
        clip["events"] = events
    clip["bones"] = bones
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        f.write("{\n")
        f.write('  "name": %s, "length": %s, "loop": %s,\n' % (json.dumps(name), json.dumps(length),
                                                              "true" if loop else "false"))
        if events:
            f.write('  "events": %s,\n' % json.dumps(events))
        f.write('  "bones": [\n')
        for i, b in enumerate(bones):
            f.write("    " + json.dumps(b) + ("," if i + 1 < len(bones) else "") + "\n")
        f.write("  ]\n}\n")


def bump(p, centre, width):
    """A smooth bump around `centre` on the unit cycle."""
    d = (p - centre + 0.5) % 1.0 - 0.5
    return math.exp(-(d / width) ** 2)


def cyc(p, shift=0.0):
    return math.cos(2 * math.pi * (p + shift))


def walk(p):
    q = (p + 0.5) % 1.0  # the right side runs half a cycle behind
    def leg(ph):
        thigh = -6 - 28 * math.cos(2 * math.pi * ph)
        knee = 6 + 12 * bump(ph, 0.12, 0.08) + 52 * bump(ph, 0.72, 0.12)
        foot = -12 * bump(ph, 0.0, 0.07) + 18 * bump(ph, 0.55, 0.07) - 6 * bump(ph, 0.8, 0.1)
        return (thigh, 0, 0), (knee, 0, 0), (foot, 0, 0)
    lt, lk, lf = leg(p)
    rt, rk, rf = leg(q)
    return {
        "HipsPos": (0.012 * cyc(p, 0.0), -0.02 - 0.022 * math.cos(4 * math.pi * p), 0),
        "Hips": (0, 6 * cyc(p), 2.5 * cyc(p, 0.25)),
        "Spine": (4, 0, 0),
        "Chest": (1, -10 * cyc(p), -1.5 * cyc(p, 0.25)),
        "Neck": (-2, 2 * cyc(p), 0),
        "Head": (-2, 2 * cyc(p), 0.5 * cyc(p, 0.25)),
        "LeftUpperLeg": lt, "LeftLowerLeg": lk, "LeftFoot": lf,
        "RightUpperLeg": rt, "RightLowerLeg": rk, "RightFoot": rf,
        "LeftUpperArm": (22 * cyc(p), 0, -7), "RightUpperArm": (-22 * cyc(p), 0, 7),
        "LeftLowerArm": (-20 - 12 * max(0.0, -cyc(p)), 0, 0), "RightLowerArm": (-20 - 12 * max(0.0, cyc(p)), 0, 0),
        "LeftHand": (0, 0, 0), "RightHand": (0, 0, 0),
    }


def run(p):
    q = (p + 0.5) % 1.0
    def leg(ph):
        thigh = -18 - 40 * math.cos(2 * math.pi * (ph - 0.04))
        knee = 22 + 20 * bump(ph, 0.1, 0.08) + 88 * bump(ph, 0.68, 0.14)
        foot = -8 * bump(ph, 0.0, 0.06) + 28 * bump(ph, 0.45, 0.07) - 10 * bump(ph, 0.8, 0.1)
        return (thigh, 0, 0), (knee, 0, 0), (foot, 0, 0)
    lt, lk, lf = leg(p)
    rt, rk, rf = leg(q)
    return {
        "HipsPos": (0, -0.06 + 0.04 * math.cos(4 * math.pi * (p - 0.3)), 0),
        "Hips": (0, 9 * cyc(p), 3 * cyc(p, 0.25)),
        "Spine": (12, 0, 0),
        "Chest": (3, -16 * cyc(p), 0),
        "Neck": (-6, 4 * cyc(p), 0),
        "Head": (-4, 3 * cyc(p), 0),
        "LeftUpperLeg": lt, "LeftLowerLeg": lk, "LeftFoot": lf,
        "RightUpperLeg": rt, "RightLowerLeg": rk, "RightFoot": rf,
        "LeftUpperArm": (38 * cyc(p) - 5, 0, -10), "RightUpperArm": (-38 * cyc(p) - 5, 0, 10),
        "LeftLowerArm": (-78 - 12 * cyc(p), 0, 0), "RightLowerArm": (-78 + 12 * cyc(p), 0, 0),
        "LeftHand": (0, 0, 8), "RightHand": (0, 0, -8),
    }


def idle(p):
    b = math.sin(2 * math.pi * p)
    return {
        "HipsPos": (0.01 * math.sin(2 * math.pi * p), -0.005 + 0.004 * math.cos(4 * math.pi * p), 0),
        "Hips": (0, 1.5 * b, 1.2 * b),
        "Spine": (1 + 1.2 * math.cos(4 * math.pi * p), 0, -0.8 * b),
        "Chest": (1.2 * math.cos(4 * math.pi * p), 0, 0),
        "Neck": (0, 3 * math.sin(2 * math.pi * (p + 0.2)), 0),
        "Head": (2, 4 * math.sin(2 * math.pi * (p + 0.1)), 0),
        "LeftUpperArm": (3 + 1.5 * math.cos(4 * math.pi * p), 0, -6 - 1.2 * math.cos(4 * math.pi * p)),
        "RightUpperArm": (3 + 1.5 * math.cos(4 * math.pi * p), 0, 6 + 1.2 * math.cos(4 * math.pi * p)),
        "LeftLowerArm": (-12, 0, 0), "RightLowerArm": (-12, 0, 0),
        "LeftUpperLeg": (0, 0, -1.2 * b), "RightUpperLeg": (0, 0, -1.2 * b),
        "LeftFoot": (0, 0, 1.2 * b), "RightFoot": (0, 0, 1.2 * b),
    }


def driving(p):
    s = math.sin(2 * math.pi * p)
    return merge(SEATED, {
        "Head": (16, 4 * s, 0),
        "Chest": (-8, 1.5 * s, 0),
        "LeftUpperArm": (-52 + 2 * s, 0, 8), "RightUpperArm": (-52 - 2 * s, 0, -8),
    })


def footfalls(length, phase):
    return [{"time": round(length * ((phase + k * 0.5) % 1.0), 4), "function": "OnFootStepSound"} for k in range(2)]


def main():
    os.makedirs(OUT, exist_ok=True)
    clip_from_function("Idle", 3.0, idle, 24)
    # A footfall as each heel comes down (left at the start of the cycle, right half-way).
    clip_from_function("Walk", 0.8, walk, 16, events=footfalls(0.8, 0.0))
    clip_from_function("Run", 0.55, run, 16, events=footfalls(0.55, 0.06))
    clip_from_function("Driving", 4.0, driving, 8)

    reach = {"LeftUpperArm": (-48, 0, -12), "LeftLowerArm": (-22, 0, 0), "Spine": (8, 0, 0), "Head": (4, 0, 0)}
    pull_door = {"LeftUpperArm": (-35, 0, -32), "LeftLowerArm": (-25, 0, 0), "Spine": (6, 0, 0)}
    # Low and bent forward at the end: the next clip starts on the seat, under the roof.
    duck = {
        "HipsPos": (0, -0.36, 0), "Hips": (0, -50, 0), "Spine": (30, 0, 0), "Chest": (8, 0, 0),
        "Neck": (-8, 0, 0), "Head": (-14, 0, 0),
        "RightUpperLeg": (-70, 0, 0), "RightLowerLeg": (80, 0, 0), "LeftUpperLeg": (-42, 0, 0),
        "LeftLowerLeg": (70, 0, 0), "LeftFoot": (-12, 0, 0), "LeftUpperArm": (-30, 0, -30),
        "LeftLowerArm": (-25, 0, 0), "RightUpperArm": (-20, 0, 12),
    }
    clip_from_poses("EnteringCar", [(0, {}), (0.5, reach), (1.0, pull_door), (1.5, duck)])

    slide = {
        "HipsPos": (0, -0.76, 0), "Hips": (0, 30, 0), "Spine": (32, 0, 0), "Chest": (10, 0, 0),
        "Neck": (-8, 0, 0), "Head": (-14, 0, 0),
        "RightUpperLeg": (-70, 0, 0), "RightLowerLeg": (62, 0, 0), "LeftUpperLeg": (-40, 0, 0),
        "LeftLowerLeg": (50, 0, 0), "LeftUpperArm": (-30, 0, -20), "RightUpperArm": (-30, 0, 10),
        "LeftLowerArm": (-25, 0, 0), "RightLowerArm": (-25, 0, 0),
    }
    settle = merge(SEATED, {"HipsPos": (0, SEATED_HIPS_Y + 0.02, 0.02), "Hips": (0, 10, 0), "Spine": (-6, 0, 0)})
    clip_from_poses("EnterCarSecondHalf", [(0, slide), (0.6, settle), (1.0, SEATED)])

    turn_out = merge(SEATED, {"Hips": (0, -40, 0), "LeftUpperLeg": (-62, 0, -22), "LeftLowerLeg": (70, 0, 0),
                              "LeftUpperArm": (-32, 0, -22), "LeftLowerArm": (-20, 0, 0)})
    # Still on the seat (the body only leaves it after about 1.25 s): stays low, bent forward.
    plant = {
        "HipsPos": (0, -0.8, 0), "Hips": (0, -70, 0), "Spine": (34, 0, 0), "Chest": (8, 0, 0),
        "Neck": (-8, 0, 0), "Head": (-14, 0, 0),
        "LeftUpperLeg": (-42, 0, -8), "LeftLowerLeg": (52, 0, 0), "RightUpperLeg": (-72, 0, 0),
        "RightLowerLeg": (62, 0, 0), "LeftUpperArm": (-35, 0, -25), "RightUpperArm": (-25, 0, 15),
        "LeftLowerArm": (-25, 0, 0), "RightLowerArm": (-30, 0, 0),
    }
    rise = {
        "HipsPos": (0, -0.2, 0), "Hips": (0, -30, 0), "Spine": (14, 0, 0), "LeftUpperLeg": (-26, 0, 0),
        "LeftLowerLeg": (34, 0, 0), "RightUpperLeg": (-22, 0, 0), "RightLowerLeg": (36, 0, 0),
        "LeftUpperArm": (-10, 0, -12), "RightUpperArm": (-5, 0, 10),
    }
    clip_from_poses("Exiting Car", [(0, SEATED), (0.6, turn_out), (1.2, plant), (1.8, rise), (2.4, {})])

    grab = {
        "HipsPos": (0, -0.12, 0), "Spine": (16, 0, 0), "Head": (-8, 0, 0),
        "LeftUpperArm": (-72, 0, 6), "RightUpperArm": (-72, 0, -6), "LeftLowerArm": (-15, 0, 0),
        "RightLowerArm": (-15, 0, 0), "LeftUpperLeg": (-36, 0, -3), "LeftLowerLeg": (38, 0, 0),
        "RightUpperLeg": (-8, 0, 3), "RightLowerLeg": (30, 0, 0), "LeftFoot": (-5, 0, 0), "RightFoot": (-10, 0, 0),
    }
    heave = {
        "HipsPos": (0, -0.18, -0.06), "Spine": (-12, 0, 0), "Chest": (-4, 0, 0), "Head": (8, 0, 0),
        "LeftUpperArm": (-55, 0, 8), "RightUpperArm": (-55, 0, -8), "LeftLowerArm": (-55, 0, 0),
        "RightLowerArm": (-55, 0, 0), "LeftUpperLeg": (-42, 0, -3), "LeftLowerLeg": (48, 0, 0),
        "RightUpperLeg": (12, 0, 3), "RightLowerLeg": (22, 0, 0), "LeftFoot": (-10, 0, 0), "RightFoot": (-20, 0, 0),
    }
    clip_from_poses("Pull Heavy Object Start", [(0, {}), (0.8, grab)])
    clip_from_poses("Pull Heavy Object", [(0, grab), (0.8, heave), (1.6, grab)], loop=True)
    clip_from_poses("Pull Heavy Object Stop", [(0, heave), (0.8, {})])

    jolt = merge(SEATED, {"Hips": (0, -30, 0), "LeftUpperArm": (-60, 0, -40), "RightUpperArm": (-80, 0, 30),
                          "LeftLowerArm": (-40, 0, 0), "RightLowerArm": (-30, 0, 0), "Head": (-5, -20, 0)})
    hauled = {
        "HipsPos": (0, -0.5, 0), "Hips": (0, -70, 0), "Spine": (-15, 0, 0), "Head": (10, 0, 0),
        "LeftUpperArm": (-140, 0, -20), "RightUpperArm": (-140, 0, 20), "LeftLowerArm": (-20, 0, 0),
        "RightLowerArm": (-20, 0, 0), "LeftUpperLeg": (-60, 0, -10), "LeftLowerLeg": (62, 0, 0),
        "RightUpperLeg": (-64, 0, 6), "RightLowerLeg": (60, 0, 0),
    }
    stumble = {
        "HipsPos": (0, -0.15, 0), "Hips": (0, -60, 0), "Spine": (-10, 0, 0), "LeftUpperArm": (-40, 0, -40),
        "RightUpperArm": (-30, 0, 40), "LeftUpperLeg": (-20, 0, 0), "LeftLowerLeg": (30, 0, 0),
        "RightUpperLeg": (8, 0, 0), "RightLowerLeg": (20, 0, 0),
    }
    clip_from_poses("Pulled From Seat",
                    [(0, SEATED), (0.4, jolt), (1.0, hauled), (1.7, stumble), (2.6, {"Hips": (0, -30, 0)})],
                    events=[{"time": 0.3, "function": "OnLeftHandFoot"}, {"time": 1.6, "function": "OnLerpToDrop"}])

    clip_from_function("Riding", 2.0, lambda p: merge(RIDING, {"Head": (-12, 3 * math.sin(2 * math.pi * p), 0)}), 8)
    # Getting on from the left: the right leg swings up and over the seat, then hands and feet find
    # the bars and pegs one by one (each event adds one limb, in this order).
    swing = merge(RIDING, {"HipsPos": (0, SEATED_HIPS_Y + 0.25, 0), "Spine": (26, 0, 0),
                           "RightUpperLeg": (-40, 0, 55), "RightLowerLeg": (30, 0, 0),
                           "LeftUpperLeg": (-20, 0, -6), "LeftLowerLeg": (30, 0, 0)})
    clip_from_poses("Get On Bike", [(0, swing), (0.5, merge(RIDING, {"RightUpperLeg": (-50, 0, 30)})), (1.0, RIDING),
                                    (1.5, RIDING)],
                    events=[ik_event(0.15, "OnLeftFootIK"), ik_event(0.45, "OnLeftHandIK"),
                            ik_event(0.75, "OnRightFootIk"), ik_event(1.0, "OnRightHandIK")])
    # Getting off to the left: the right side lets go first, then the left hand, then the left foot.
    clip_from_poses("Get Off Bike", [(0, RIDING), (0.6, swing), (1.3, {"HipsPos": (0, -0.1, 0), "Spine": (10, 0, 0)}),
                                     (2.0, {})],
                    events=[ik_event(0.3, "OffRightSideIK"), ik_event(0.9, "OffLeftHandIK"),
                            ik_event(1.4, "OffLeftFootIK")])


if __name__ == "__main__":
    main()
