# Writes content/scenes/city.json, the city level scene: run from the repository root with python3.
import json, sys
from menu_scenes import settings_rows, settings_component

def rect(amin=(0.5,0.5), amax=None, pos=(0,0), size=(100,100), pivot=(0.5,0.5)):
    amax = amax or amin
    return {"type":"RectTransform","AnchorMin":list(amin),"AnchorMax":list(amax),"Pivot":list(pivot),
            "AnchoredPosition":list(pos),"SizeDelta":list(size)}
def node(name, r, comps=(), children=(), active=True):
    o={"name":name}
    if not active: o["active"]=False
    o["components"]=[r]+list(comps)
    if children: o["children"]=list(children)
    return o
def img(colour, shape="rounded", outline=0):
    d={"type":"Image","Colour":colour,"Shape":shape}
    if outline: d["Outline"]=outline
    return d
def text(value, size=28, colour=(1,1,1,1), align=1, bold=False):
    return {"type":"Text","Value":value,"FontSize":size,"Colour":list(colour),"Align":align,"Bold":bold}
def button(name, label, calls, pos, size=(260,64), colour=(0.15,0.17,0.22,0.95), font=26):
    return node(name, rect(pos=pos,size=size),
        [{"type":"Button","OnClick":calls,"Normal":list(colour),
          "Highlighted":[round(min(1,c+0.12),2) for c in colour[:3]]+[1],"Pressed":[0.95,0.75,0.2,1]}],
        [node("Label", rect((0,0),(1,1),size=(0,0)), [text(label, font, bold=True)])])
def shortcut(b, inp):
    b["components"].append({"type":"ButtonShortcut","InputButton":inp})
    return b
def gm(method): return [{"target":"Level","component":"GameManager","method":method}]
def show(path, on=True): return {"target":path,"component":"Object","method":"SetActive","arg":on}
full = lambda: rect((0,0),(1,1),size=(0,0))
def backdrop(): return node("Backdrop", full(), [img([0.02,0.03,0.06,0.72],"rect")])
def card(title, accent, children, size=(620,420)):
    return node("Card", rect(size=size), [img([0.09,0.1,0.14,0.96])],
        [node("Accent", rect((0,1),(1,1),pos=(0,-6),size=(0,12)), [img(accent,"rect")]),
         node("Title", rect((0,1),(1,1),pos=(0,-56),size=(-40,60)), [text(title, 40, accent, bold=True)])]+children)
red=[0.86,0.2,0.22,1]; gold=[1.0,0.78,0.2,1]; blue=[0.3,0.65,1.0,1]
primary=(0.78,0.16,0.2,0.95)
ui = node("UI", full(), [{"type":"Canvas","SortOrder":10}], [
  node("InGame", full(), [], [
     node("Pause Button", rect((1,1),pos=(-60,-60),size=(76,76)),
          [img([0.09,0.1,0.14,0.85],"circle"), {"type":"Button","OnClick":gm("OnClickPause")},
           {"type":"ButtonShortcut","InputButton":"Pause"}],
          [node("Icon", rect(size=(34,34)), [img([1,1,1,1],"pause")])]),
  ], active=False),
  node("Mission", full(), [], [backdrop(), card("MISSION", red, [
     node("Statement", rect((0,0.5),(1,0.5),pos=(0,20),size=(-80,180)), [text("", 30)]),
     button("Start", "START", gm("StartGamePlay"), (0,-140), colour=primary)])], active=False),
  node("Pause", full(), [], [backdrop(), card("PAUSED", blue, [
     shortcut(button("Resume", "RESUME", gm("OnResume"), (0,60), colour=primary), "Pause"),
     button("Restart", "RESTART", gm("OnRestart"), (0,-15)),
     button("Settings", "SETTINGS", [show("UI/Pause",False), show("UI/Settings")], (0,-90)),
     button("Main Menu", "MAIN MENU", gm("OnMainMenu"), (0,-165))], size=(620,480))], active=False),
  node("Settings", full(), [settings_component("UI/Settings")], [backdrop(), card("SETTINGS", blue,
     settings_rows("UI/Settings", text, button, node, rect) + [
     shortcut(button("Back", "BACK", [show("UI/Settings",False), show("UI/Pause")], (0,-195), size=(240,58)), "Pause")],
     size=(760,500))], active=False),
  node("Success", full(), [], [backdrop(), card("MISSION COMPLETE", gold, [
     node("Reward", rect(pos=(0,70),size=(500,40)), [text("REWARD", 24, (0.8,0.82,0.9,1))]),
     node("Coin", rect(pos=(-50,20),size=(44,44)), [img(gold,"circle")]),
     node("Coins", rect(pos=(55,20),size=(150,56)), [text("0", 44, gold, 0, True)]),
     button("Next", "NEXT", gm("OnNext"), (0,-60), colour=primary),
     button("Restart", "RESTART", gm("OnRestart"), (-140,-140), size=(250,60)),
     button("Main Menu", "MAIN MENU", gm("OnMainMenu"), (140,-140), size=(250,60))], size=(640,460))], active=False),
  node("Fail", full(), [], [backdrop(), card("MISSION FAILED", red, [
     node("Hint", rect(pos=(0,40),size=(520,60)), [text("The city still needs you.", 28, (0.8,0.82,0.9,1))]),
     button("Restart", "RESTART", gm("OnRestart"), (0,-50), colour=primary),
     button("Main Menu", "MAIN MENU", gm("OnMainMenu"), (0,-130))])], active=False),
])
def touch(name, label, inp, pos, size=110, colour=(0.09,0.1,0.14,0.55)):
    return node(name, rect((1,0),pos=pos,size=(size,size)),
        [img(list(colour),"circle"), {"type":"TouchButton","InputButton":inp}],
        [node("Label", rect((0,0),(1,1),size=(0,0)), [text(label, 22, bold=True)])])
controls = node("Controls", full(), [{"type":"Canvas","SortOrder":5}], [
  node("Joystick", rect((0,0),pos=(190,190),size=(240,240)),
       [img([0.09,0.1,0.14,0.45],"circle"), {"type":"Joystick","Radius":80}],
       [node("Knob", rect(size=(100,100)), [img([1,1,1,0.55],"circle")])]),
  touch("Punch", "PUNCH", "Punch", (-250,120), colour=(0.7,0.15,0.18,0.7)),
  touch("Kick", "KICK", "kick", (-120,230), colour=(0.7,0.15,0.18,0.7)),
  touch("Jump", "JUMP", "Jump", (-110,100)),
  touch("Swing", "SWING", "Swing", (-250,260), 96),
  touch("Web", "WEB", "WebThrow", (-380,130), 96),
  touch("Grab", "PULL", "Grab", (-370,260), 90),
  touch("Drop", "DROP", "Drop", (-110,360), 84),
])

# Enemy groups: each an inactive object placed at a generated anchor, holding fighters around it.
ENEMY = sys.argv[1] if len(sys.argv) > 1 else "street_fighter"
def group(name, anchor, offsets, yaw=180):
    kids=[{"name":"%s %d"%(name.split()[0], i+1), "template":ENEMY, "position":[x,0,z], "rotation":[0,yaw,0]}
          for i,(x,z) in enumerate(offsets)]
    return {"name":name, "active":False, "components":[{"type":"PlaceAt","Anchor":anchor}], "children":kids}
enemies = {"name":"Enemies","children":[
  group("Market Gang", "City/Arena 0", [(-3,2),(0,4),(3,2)]),
  group("Yard Crew", "City/Arena 1", [(-2,3),(2,3),(0,5)]),
  group("Crossing Gang", "City/Arena 2", [(-4,2),(-1,4),(2,4),(4,2)]),
  group("Boss Crew", "City/Arena 0", [(-4,-3),(-2,-5),(2,-5),(4,-3),(0,-6)], 0),
]}
def checkpoint(name, anchor, offset=(0,0,0), disable=True):
    return {"name":name, "active":False, "layer":"Trigger", "components":[
        {"type":"PlaceAt","Anchor":anchor,"Offset":list(offset)},
        {"type":"BoxCollider","IsTrigger":True,"Center":[0,1.5,0],"Size":[4,3,4]},
        {"type":"CheckPoint","DisableOnApproach":disable},
        {"type":"ShapeRenderer","Shape":3,"Size":[3.6,0.08,3.6],"Center":[0,0.05,0],
         "Color":[0.3,0.8,1.0,1],"Emission":0.9}],
      "children":[{"name":"Beam","components":[{"type":"ShapeRenderer","Shape":3,"Size":[0.35,6,0.35],
         "Center":[0,3,0],"Color":[0.3,0.8,1.0,1],"Emission":1.0}]}]}
checkpoints = {"name":"Checkpoints","children":[
  checkpoint("Market Square", "City/Arena 0", (0,0,-2)),
  checkpoint("Rooftop Lookout", "City/Rooftop 0", (0,0,0)),
  checkpoint("Crossing", "City/Arena 2/Start", (0,0,0)),
  checkpoint("Yard Gate", "City/Arena 1/Start", (0,0,0)),
]}
def obj(o, deactivate=True): return {"DeActivateAfterCompletion":deactivate, "AssociatedObject":o}
def kill(group, count): return {"ObjectiveType":0, "AssociatedObjects":[obj("Enemies/"+group)] + [obj(None,False)]*(count-1)}
def secure(cp): return {"ObjectiveType":2, "AssociatedObjects":[obj("Checkpoints/"+cp)]}
missions = [
  {"Name":"Market", "Statment":"Thugs are shaking down the market square. Get to the square, then take all three of them down.",
   "Objectives":[secure("Market Square"), kill("Market Gang",3)]},
  {"Name":"Lookout", "Statment":"Climb to the rooftop lookout to spot the crew, then beat the three of them in the yard.",
   "Objectives":[secure("Rooftop Lookout"), kill("Yard Crew",3)]},
  {"Name":"Crossing", "Statment":"Get to the crossing before the gang does, then stop all four of them.",
   "Objectives":[secure("Crossing"), kill("Crossing Gang",4)]},
  {"Name":"Two Yards", "Statment":"Two crews at once: clear the yard, reach its gate, then clear the market.",
   "Objectives":[kill("Yard Crew",3), secure("Yard Gate"), kill("Market Gang",3)]},
  {"Name":"Boss", "Statment":"The boss and his crew hold the market. Five fighters. End it.",
   "Objectives":[kill("Boss Crew",5)]},
]
level = {"name":"Level","components":[
  {"type":"GameManager","Sucesspanel":"UI/Success","Failedpanel":"UI/Fail","Pausedpanel":"UI/Pause",
   "Missionpanel":"UI/Mission","InGameUI":"UI/InGame","Controls":"Controls",
   "OnSucessClip":"success","OnFailClip":"fail","BtnClip":"button_click",
   "Statment":"UI/Mission/Card/Statement","Coins":"UI/Success/Card/Coins","OneSceneGame":True,"Level":0,
   "Player":"Hero","Camera":"Main Camera",
   "SpawnPositions":["City/Arena 0/Start","City/Arena 1/Start","City/Arena 2/Start"]},
  {"type":"ObjectivesHandler","AllMissions":missions},
  {"type":"AudioSource"}]}
camera = {"name":"Main Camera","position":[0,12,-12],"rotation":[35,0,0],"components":[{"type":"Camera","FieldOfView":55},{"type":"FollowCamera","Target":"Hero","Distance":6.5,"Height":1.4,"Pitch":18}]}
hero = {"name":"Hero","template":"hero"}
population = {"name":"Population", "components":[{"type":"PopulationController",
  "PedestrianTemplates":["template:pedestrian"], "VehicleTemplates":["template:car"],
  "MaxPedestrians":40, "MaxVehicles":12, "MaxPolice":4, "Player":"Hero", "Camera":"Main Camera"}]}
scene = {"comment":"The city level: every level is a mission of this one scene (OneSceneGame). The city is generated; enemies and checkpoints sit at its named anchors.",
  "generators":[{"type":"City","name":"City","blocksX":3,"blocksZ":3,"blockSize":44,"roadWidth":10,
                 "sidewalkWidth":3,"minHeight":9,"maxHeight":34,"arenas":3,"seed":7}],
  "objects":[level, camera, hero, population, enemies, checkpoints, ui, controls]}

def dump(o, ind=0):
    s=json.dumps(o)
    if len(s) + ind <= 110: return s
    pad=" "*(ind+1)
    if isinstance(o, dict):
        return "{\n"+",\n".join(pad+json.dumps(k)+": "+dump(v, ind+1+len(k)+4) for k,v in o.items())+"\n"+" "*ind+"}"
    if isinstance(o, list):
        return "[\n"+",\n".join(pad+dump(v, ind+1) for v in o)+"\n"+" "*ind+"]"
    return s
open("content/scenes/city.json","w").write(dump(scene)+"\n")
