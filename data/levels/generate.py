#!/usr/bin/env python3
# Writes the bundled level files of this folder: the courses of every mode, with difficulty rising level by
# level (length, bends, narrower slides, denser hurdles and barriers) and the track pieces placed so that a
# player meets each kind somewhere. The files are the source of truth once written; edit them by hand or
# change this script and run it again (python3 data/levels/generate.py).
import json, random, math, os
OUT=os.path.dirname(os.path.abspath(__file__))
def r1(x): return round(x,1)
# The park around the slides: day and evening for Classic, Race and My levels, sunset for Modern, a tropical
# beach for Boat and a lagoon for Dolphin.
def scenery(mode, level):
    if mode == 1: return "day" if level <= 9 else "evening"
    if mode == 2: return "evening" if level % 2 else "day"
    return {3: "tropical", 4: "lagoon", 5: "sunset"}.get(mode, "evening" if level % 2 == 0 else "day")

# Met by the rider's own trigger tables: a tipping bucket ("backet"), a bystander ("Cube Collider"), swapped
# scenery ("Transform1".."Transform3"), floating toys ("objectfree", "objectfreeleft") and a rubber duck ("duck").
RIDER_PIECES = ('bucket','bystander','swap1','swap2','swap3','floatie','beachball','rubberduck')
def swaps(L, fracs, width):
    return [{"kind":f"swap{i+1}","at":round(L*f),"side":-r1(width/2+3)} for i,f in enumerate(fracs)]
def make(name, mode, level, n, length, width, bend, drop, look, density, start_frac=0.0, extras=(), seed=None, points=None, title=None):
    rnd = random.Random(mode*1000+level)
    half = width/2
    items = []
    begin = max(30, start_frac*length + 30)
    end = length - 25
    # obstacles every `gap` units, alternating patterns
    gap = max(26, 70 - 40*density)
    d = begin + 20
    k = 0
    reserved = [(e['at']-15, e['at']+ (e.get('length',0)) + 15) for e in extras if e['kind'] in ('boost','fastpad','levelone','tutorial','cutscene','tunnel')]
    fast = [e['at'] for e in extras if e['kind']=='fastpad']
    def free(x):
        if any(a<=x<=b for a,b in reserved): return False
        return True
    def infast(x):
        return any(f-10 <= x <= f+460 for f in fast)
    while d < end - 30:
        if free(d):
            pat = rnd.random() * 0.8 if k % 5 != 4 else 0.9
            if pat < 0.35 + 0.2*density:
                items.append({"kind":"hurdle","at":r1(d),"side":rnd.choice([0.0, r1(half-1.3), r1(-(half-1.3))])})
            elif pat < 0.8:
                items.append({"kind":"barrier","at":r1(d),"side":rnd.choice([r1(half-1.0), r1(-(half-1.0)), 0.0])})
            else:
                items.append({"kind":"duck" if rnd.random()<0.5 else "ball","at":r1(d),"side":r1(rnd.uniform(-half+1,half-1))})
            # coin row between obstacles
            cs = d + gap*0.3
            ce = min(d + gap*0.7, end-10)
            if ce > cs + 4 and free(cs) and free(ce):
                items.append({"kind":"coin","at":r1(cs),"until":r1(ce),"count":max(2,int((ce-cs)/4)),"side":r1(rnd.choice([0.0, half-1.2, -(half-1.2)]))})
        d += gap * rnd.uniform(0.85, 1.15) * (1.9 if infast(d) else 1.0)
        k += 1
    # balloons
    nb = 3 + level//3
    for i in range(nb):
        a = begin + (end-begin)*(i+0.5)/nb
        if free(a): items.append({"kind":"balloon","at":r1(a),"side":r1(rnd.uniform(-half+1.2, half-1.2))})
    items.append({"kind":"checkpoint","at":r1((begin+end)/2+3)})
    items.append({"kind":"fan","at":r1(begin+40),"side":r1(half+5)})
    items.append({"kind":"water","at":r1(begin+80),"side":r1(-(half+8))})
    # The pieces of the rider's own trigger tables keep clear of the obstacles: nudged on until none is near.
    obstacles = [i['at'] for i in items if i['kind'] in ('hurdle','barrier','duck','ball')]
    for e in extras:
        if e['kind'] in RIDER_PIECES:
            while any(abs(e['at']-o) < 8 for o in obstacles): e['at'] = r1(e['at'] + 2)
    items.extend(extras)
    # A short row of tokens (they count in the all-time pick-up total, not in the balance) in the widest free
    # stretch of the second half, to one side.
    on_slide = sorted(x for i in items if i['kind'] not in ('fan','water','randomtubes') for x in (i['at'], i.get('until', i['at'])))
    lo = begin + (end-begin)*0.5
    marks = [lo] + [a for a in on_slide if lo < a < end-20] + [end-20]
    gap, at = max((b-a, a) for a, b in zip(marks, marks[1:]))
    if gap >= 16:
        side = r1((half-1.2) * (1 if level % 2 else -1))
        items.append({"kind":"token","at":r1(at+gap/2-4),"until":r1(at+gap/2+4),"count":3,"side":side})
    items.append({"kind":"finish","at":r1(length-12)})
    items.sort(key=lambda e: e['at'])
    path = {"points": points} if points else {"generate":{"seed": mode*100+level, "length": length, "drop": drop, "bend": bend}}
    doc = {"name": title or f"{name} {level}", "path": path, "width": width, "banking": 3 if look=="water" else 0, "look": look, "scenery": scenery(mode, level), "items": items}
    return doc

def save(fname, doc):
    # One field a line, one item a line: easy to read and to edit by hand.
    lines = []
    for k, v in doc.items():
        if k == "items":
            rows = ",\n".join("    " + json.dumps(i) for i in v)
            lines.append('  "items": [\n' + rows + "\n  ]")
        else:
            lines.append("  " + json.dumps(k) + ": " + json.dumps(v))
    with open(os.path.join(OUT,fname),'w') as f:
        f.write("{\n" + ",\n".join(lines) + "\n}\n")

def lerp(a,b,t): return a+(b-a)*t

# extras per level to put every piece on a course a player meets
def classic_extras(level, L, width):
    e = []
    if level == 1:
        e += [{"kind":"tutorial","at":80},{"kind":"levelone","at":170},{"kind":"sound","at":120}]
    if level in (2,7,12): e += [{"kind":"boost","at":round(L*0.4)}]
    if level in (3,9): e += [{"kind":"cameralift","at":round(L*0.3)},{"kind":"tunnel","at":round(L*0.55),"length":24}]
    if level in (4,13): e += [{"kind":"cutscene","at":round(L*0.35),"to":round(L*0.35)+60}]
    if level in (5,10): e += [{"kind":"skateboard","at":round(L*0.25)},{"kind":"randomtubes","at":round(L*0.5),"side":8}]
    if level in (6,14): e += [{"kind":"fastpad","at":round(L-520)}]
    if level in (8,11): e += [{"kind":"tunnel","at":round(L*0.4),"length":30},{"kind":"sound","at":round(L*0.7)}]
    if level == 2: e += [{"kind":"bucket","at":round(L*0.55)}]
    if level == 4: e += [{"kind":"bystander","at":round(L*0.6),"side":r1(width/2+3)}]
    if level == 5: e += [{"kind":"rubberduck","at":round(L*0.65)}]
    if level == 6: e += swaps(L, (0.15, 0.55, 0.7), width)
    if level == 7: e += [{"kind":"beachball","at":round(L*0.3)},{"kind":"floatie","at":round(L*0.6)}]
    return e

for lv in range(1,15):
    t = (lv-1)/13
    L = round(lerp(480, 1250, t))
    w = r1(lerp(7,5,t))
    save(f"classic{lv:02d}.json", make("Classic", 1, lv, lv, L, w, r1(lerp(14,34,t)), round(lerp(40,120,t)), "water", t, extras=classic_extras(lv, L, w)))
for lv in range(1,11):
    t = (lv-1)/9
    L = round(lerp(520, 1200, t))
    ex = []
    if lv in (2,6): ex.append({"kind":"boost","at":round(L*0.3)})
    if lv == 8: ex.append({"kind":"fastpad","at":round(L-510)})
    if lv in (4,9): ex.append({"kind":"cameralift","at":round(L*0.5)})
    if lv == 5: ex.append({"kind":"tunnel","at":round(L*0.45),"length":20})
    if lv == 3: ex.append({"kind":"cutscene","at":round(L*0.4),"to":round(L*0.4)+50})
    if lv == 1: ex.append({"kind":"cameraintro","at":40})
    w = r1(lerp(6.5,5,t))
    if lv == 2: ex.append({"kind":"bystander","at":round(L*0.5),"side":-r1(w/2+3)})
    if lv == 6: ex.append({"kind":"beachball","at":round(L*0.6)})
    save(f"race{lv:02d}.json", make("Race", 2, lv, lv, L, w, r1(lerp(16,34,t)), round(lerp(45,110,t)), "water", t, extras=ex))
for mode, nm in ((3,"Boat"),(4,"Dolphin")):
    for lv in range(1,11):
        t = (lv-1)/9
        L = round(lerp(500, 1150, t))
        ex = []
        if mode == 3 and lv == 1: ex += [{"kind":"levelone","at":150}]
        if lv in (2,7): ex.append({"kind":"cutscene","at":round(L*0.35)})
        if lv in (3,8): ex.append({"kind":"boost","at":round(L*0.5)})
        if lv == 5: ex.append({"kind":"tunnel","at":round(L*0.4),"length":28})
        if lv == 4: ex.append({"kind":"cameraintro","at":60})
        if lv == 9 and mode == 4: ex.append({"kind":"fastpad","at":round(L-500)})
        if (mode, lv) in ((3,2),(4,3)): ex.append({"kind":"floatie","at":round(L*0.7)})   # after level 2's cut-scene
        if lv == 6: ex.append({"kind":"rubberduck","at":round(L*0.5)})
        save(f"{nm.lower()}{lv:02d}.json", make(nm, mode, lv, lv, L, r1(lerp(8,6,t)), r1(lerp(12,30,t)), round(lerp(35,100,t)), "channel", t, extras=ex))
starts = {1:0.61,2:0.44,3:0.25,4:0.05,5:0.0001}
for lv in range(1,11):
    t = (lv-1)/9
    sf = starts[(lv-1)%5+1]
    ride = lerp(520, 1050, t)   # distance actually ridden
    L = round(ride/(1-sf))
    ex = []
    if lv in (2,7): ex.append({"kind":"cutscene","at":round(sf*L + ride*0.4)})
    if lv in (3,9): ex.append({"kind":"boost","at":round(sf*L + ride*0.5)})
    if lv == 6: ex.append({"kind":"cameralift","at":round(sf*L+ride*0.3)})
    if lv == 4: ex += swaps(1, [sf*L/1 + ride*f for f in (0.25, 0.5, 0.75)], lerp(7,5.5,t))
    save(f"modern{lv:02d}.json", make("Modern", 5, lv, lv, L, r1(lerp(7,5.5,t)), r1(lerp(12,28,t)), round(lerp(50,130,t)), "water", t, start_frac=sf, extras=ex))
# My levels: two with hand-placed points
def zig(n, step, amp, drop):
    pts=[]
    for i in range(n):
        pts.append([r1(amp*math.sin(i*0.7)), r1(drop*(1-i/(n-1))), r1(i*step)])
    return pts
titles = ["Lazy River","Twist and Shout","Splash Canyon","Rapid Run","Corkscrew","Tsunami"]
for lv in range(1,7):
    t=(lv-1)/5
    L = round(lerp(500, 1000, t))
    pts = zig(int(L/20)+1, 20, lerp(6,16,t), lerp(40,90,t)) if lv in (2,5) else None
    ex = [{"kind":"boost","at":round(L*0.35)}] if lv in (1,4) else []
    if lv == 6: ex.append({"kind":"tunnel","at":round(L*0.5),"length":20})
    if lv == 1: ex.append({"kind":"bucket","at":round(L*0.6)})
    doc = make("My level", 6, lv, lv, L, r1(lerp(7,5.5,t)), r1(lerp(14,30,t)), round(lerp(40,90,t)), "water", t, extras=ex, points=pts, title=titles[lv-1])
    save(f"my{lv:02d}.json", doc)
print("ok")
