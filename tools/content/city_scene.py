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
# Result panels ask the advert manager for an interstitial each time they open.
ads_caller = {"type":"AdsCaller"}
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
# The dialogue box sits at the bottom of the screen, first under the canvas so that panels draw over it.
def dm(method, comp="DialogueManager"): return {"target":"Dialogue Manager","component":comp,"method":method}
dialogue_box = node("Dialogue", rect((0.5,0),pos=(0,120),size=(980,190)), [img([0.09,0.1,0.14,0.94])], [
  node("Accent", rect((0,1),(1,1),pos=(0,-4),size=(0,8)), [img(gold,"rect")]),
  node("Sender", rect((0,1),(1,1),pos=(0,-36),size=(-60,40)), [text("", 28, gold, 0, True)]),
  node("Message", rect((0,0),(1,1),pos=(-70,-18),size=(-200,-76)), [text("", 26, (0.92,0.93,0.96,1), 0)]),
  shortcut(button("Next", "NEXT", [dm("OnNextPressed"), dm("Play","AudioSource")], (390,-52), size=(160,56),
                  colour=primary), "Next")], active=False)

# The weapon switch: arrows step through bare hands and the guns the player owns (slot = position
# in Guns, as in the shop and saved progress); the icon names the weapon, Rounds the clip.
def ws(method): return [{"target":"UI/InGame/Weapon Switch","component":"UIWeaponSwitch","method":method}]
WEAPONS = [("Fists","FISTS",[0.7,0.15,0.18,0.9]), ("Pistol","PISTOL",[0.3,0.65,1.0,0.9]),
           ("Rifle","RIFLE",[0.35,0.75,0.4,0.9]), ("Launcher","LAUNCHER",[1.0,0.6,0.2,0.9])]
def weapon_switch():
    icons=[node(n, rect(size=(190,64)), [img(c)],
                [node("Name", rect((0,0),(1,1),size=(0,0)), [text(label, 26, bold=True)])], active=(i==0))
           for i,(n,label,c) in enumerate(WEAPONS)]
    return node("Weapon Switch", rect((0,1),pos=(190,-64),size=(340,76)),
        [{"type":"UIWeaponSwitch","Controller":"Hero",
          "Guns":[{"Icon":"UI/InGame/Weapon Switch/Icons/"+n,"Index":i} for i,(n,_,_) in enumerate(WEAPONS)],
          "FistBtns":["Controls/Punch","Controls/Kick"],
          "otherBtns":["Controls/Fire","Controls/Aim","Controls/Reload"],
          "Rounds":"UI/InGame/Weapon Switch/Rounds"}],
        [node("Icons", rect(size=(190,64)), [], icons),
         shortcut(button("Previous", "<", ws("PrevWeapon"), (-135,0), size=(56,64)), "WeaponPrevious"),
         shortcut(button("Next", ">", ws("NextWeapon"), (135,0), size=(56,64)), "WeaponNext"),
         node("Rounds", rect(pos=(0,-56),size=(190,32)), [text("", 24, gold, bold=True)])])

# The wanted level, top right beside the pause button: five stars filling from the left, each over a dim one.
STAR=46; STARS=5
def star_at(i): return rect((1,1),pos=(-128-(STARS-1-i)*(STAR+6),-60),size=(STAR,STAR))
wanted = node("Wanted", full(), [],
  [node("Dim %d"%(i+1), star_at(i), [img([0.1,0.11,0.14,0.7],"star")]) for i in range(STARS)] +
  [node("Star %d"%(i+1), star_at(i), [dict(img([1.0,0.8,0.15,1],"star"), Fill=1, FillAmount=0)]) for i in range(STARS)])
# The HUD: the hero's health, the running objective with its progress, and a marker on the next
# checkpoint (a pin with the distance on screen, an arrow at the edge off screen).
hud_health = node("Health", rect((0.5,1),pos=(0,-36),size=(440,34)), [img([0.05,0.06,0.09,0.8])], [
  node("Heart", rect((0,0.5),pos=(-24,0),size=(38,38)), [img(red,"heart")]),
  node("Bar", rect((0,0),(1,1),size=(-8,-8)), [dict(img([0.2,0.85,0.45,1]),Fill=1),
       {"type":"HealthBar","Target":"Hero","Bar":"UI/InGame/Health/Bar"}]),
  node("Numbers", rect((1,0.5),pos=(70,0),size=(120,34)), [text("", 24, (1,1,1,1), 0, True),
       {"type":"HealthReadout","Target":"Hero","Bar":"UI/InGame/Health/Bar"}])])
hud_objective = node("Objective", rect((0.5,1),pos=(0,-84),size=(820,44)),
  [{"type":"ObjectiveDisplay"}, text("", 30, (1,1,1,1), 1, True)])
hud_marker = node("Checkpoint Marker", full(), [{"type":"CheckpointMarker","Player":"Hero",
  "Pin":"UI/InGame/Checkpoint Marker/Pin","Distance":"UI/InGame/Checkpoint Marker/Pin/Distance",
  "Arrow":"UI/InGame/Checkpoint Marker/Arrow"}], [
  node("Pin", rect(size=(56,76),pivot=(0.5,0)), [img([0.3,0.8,1.0,1],"pin")],
       [node("Distance", rect((0.5,0),pos=(0,-20),size=(160,36)), [text("", 26, (1,1,1,1), 1, True)])], active=False),
  node("Arrow", rect(size=(64,64)), [img([0.3,0.8,1.0,1],"arrow")], active=False)])
hud_cover_hint = node("Cover Hint", rect((0.5,0),pos=(0,150),size=(700,56)),
  [{"type":"CoverHint","Player":"Hero","Hint":"UI/InGame/Cover Hint/Box"}], [
  node("Box", rect((0,0),(1,1),size=(0,0)), [img([0.05,0.06,0.09,0.85])], [
    node("Text", rect((0,0),(1,1),size=(-24,0)), [text("In cover: move away or press Q to leave it. A punch stands you up.", 22)])],
    active=False)])
# The balance beside a result panel's own text.
def coin_total(pos): return node("Total", rect(pos=pos,size=(360,40)), [], [
  node("Label", rect((0,0),(0.5,1),size=(0,0)), [text("TOTAL", 24, (0.8,0.82,0.9,1), 2)]),
  node("Coin", rect((0.5,0.5),pos=(24,0),size=(30,30)), [img(gold,"coin")]),
  node("Coins", rect((0.5,0),(1,1),pos=(44,0),size=(-44,0)), [text("0", 28, gold, 0, True), {"type":"UpdateTotalCoins"}])])
CONTROLS = ("MOVE  W A S D / arrows / left stick      WALK  hold Left Shift\n"
  "PUNCH  J / X button      KICK  K / Y button      JUMP  Space / A button\n"
  "WEB  T / right shoulder      SWING  G / left shoulder      PULL  F / B button\n"
  "COVER  Q (move away to leave)      CROUCH  C      DROP  X key\n"
  "FIRE  left mouse / right trigger      AIM  right mouse / left trigger      RELOAD  R\n"
  "WEAPON  E / Z / wheel / d-pad      CAMERA  hold middle mouse      PAUSE  Esc / P / Start")
ui = node("UI", full(), [{"type":"Canvas","SortOrder":10}], [
  dialogue_box,
  # Bars float over heads at fighting distances (10-15 m); arrows point to aware gunmen off screen.
  node("InGame", full(), [{"type":"EnemyDisplayManager","HealthPrototype":"template:enemy_health_bar",
                           "ArrowPrototype":"template:enemy_arrow","Player":"Hero",
                           "Offset":[0,0.13]}], [
     node("Pause Button", rect((1,1),pos=(-60,-60),size=(76,76)),
          [img([0.09,0.1,0.14,0.85],"circle"), {"type":"Button","OnClick":gm("OnClickPause")},
           {"type":"ButtonShortcut","InputButton":"Pause"}],
          [node("Icon", rect(size=(34,34)), [img([1,1,1,1],"pause")])]),
     weapon_switch(),
     wanted,
     hud_health, hud_objective, hud_marker, hud_cover_hint,
  ], active=False),
  node("Mission", full(), [], [backdrop(), card("MISSION", red, [
     node("Statement", rect((0,0.5),(1,0.5),pos=(0,20),size=(-80,180)), [text("", 30)]),
     button("Start", "START", gm("StartGamePlay"), (0,-140), colour=primary)])], active=False),
  node("Pause", full(), [], [backdrop(), card("PAUSED", blue, [
     shortcut(button("Resume", "RESUME", gm("OnResume"), (0,100), colour=primary), "Pause"),
     button("Restart", "RESTART", gm("OnRestart"), (-210,25), size=(200,64)),
     button("Settings", "SETTINGS", [show("UI/Pause",False), show("UI/Settings")], (0,25), size=(200,64)),
     button("Main Menu", "MAIN MENU", gm("OnMainMenu"), (210,25), size=(200,64)),
     node("Controls", rect((0,0),(1,0),pos=(0,120),size=(-50,190)), [text(CONTROLS, 19, (0.82,0.85,0.92,1))])],
     size=(900,560))], active=False),
  node("Settings", full(), [settings_component("UI/Settings")], [backdrop(), card("SETTINGS", blue,
     settings_rows("UI/Settings", text, button, node, rect) + [
     shortcut(button("Back", "BACK", [show("UI/Settings",False), show("UI/Pause")], (0,-195), size=(240,58)), "Pause")],
     size=(760,500))], active=False),
  node("Success", full(), [ads_caller], [backdrop(), card("MISSION COMPLETE", gold, [
     node("Reward", rect(pos=(0,70),size=(500,40)), [text("REWARD", 24, (0.8,0.82,0.9,1))]),
     node("Coin", rect(pos=(-50,20),size=(44,44)), [img(gold,"coin")]),
     coin_total((0,-20)),
     node("Coins", rect(pos=(55,20),size=(150,56)), [text("0", 44, gold, 0, True)]),
     button("Next", "NEXT", gm("OnNext"), (0,-78), colour=primary),
     button("Restart", "RESTART", gm("OnRestart"), (-140,-140), size=(250,60)),
     button("Main Menu", "MAIN MENU", gm("OnMainMenu"), (140,-140), size=(250,60))], size=(640,460))], active=False),
  node("Fail", full(), [ads_caller], [backdrop(), card("MISSION FAILED", red, [
     node("Hint", rect(pos=(0,60),size=(520,60)), [text("The city still needs you.", 28, (0.8,0.82,0.9,1))]),
     coin_total((0,15)),
     button("Restart", "RESTART", gm("OnRestart"), (0,-50), colour=primary),
     button("Main Menu", "MAIN MENU", gm("OnMainMenu"), (0,-130))])], active=False),
])
# Each action button shows its icon with its name small beneath it.
ICONS = {"Punch":"fist", "kick":"boot", "Jump":"jump", "Swing":"swing", "WebThrow":"web", "Grab":"pull",
         "Drop":"drop", "Fire1":"fire", "Aim":"aim", "Reload":"reload", "WebBall":"web"}
def touch(name, label, inp, pos, size=110, colour=(0.09,0.1,0.14,0.55), active=True):
    return node(name, rect((1,0),pos=pos,size=(size,size)),
        [img(list(colour),"circle"), {"type":"TouchButton","InputButton":inp}],
        [node("Icon", rect(pos=(0,size*0.1),size=(size*0.46,size*0.46)), [img([1,1,1,0.95],ICONS[inp])]),
         node("Label", rect((0,0),(1,0.34),pos=(0,size*0.04),size=(0,0)), [text(label, 15+size*0.03, bold=True)])], active)
controls = node("Controls", full(), [{"type":"Canvas","SortOrder":5}, {"type":"TouchControlsSetting"}], [
  node("Joystick", rect((0,0),pos=(190,190),size=(240,240)),
       [img([0.09,0.1,0.14,0.45],"circle"), {"type":"Joystick","Radius":80}],
       [node("Knob", rect(size=(100,100)), [img([1,1,1,0.55],"circle")])]),
  touch("Punch", "PUNCH", "Punch", (-250,120), colour=(0.7,0.15,0.18,0.7)),
  touch("Kick", "KICK", "kick", (-120,230), colour=(0.7,0.15,0.18,0.7)),
  touch("Jump", "JUMP", "Jump", (-110,100)),
  touch("Swing", "SWING", "Swing", (-250,260), 96),
  touch("Web", "WEB", "WebThrow", (-380,130), 96),
  touch("Grab", "PULL", "Grab", (-370,260), 90),
  touch("Ball", "BALL", "WebBall", (-490,200), 84),
  # Shown only while the hero crawls.
  touch("Drop", "DROP", "Drop", (-110,360), 84, active=False),
  # Shown instead of PUNCH and KICK while a gun is in hand (the weapon switch swaps them).
  touch("Fire", "FIRE", "Fire1", (-250,120), colour=(0.85,0.45,0.1,0.7), active=False),
  touch("Aim", "AIM", "Aim", (-120,230), 96, active=False),
  touch("Reload", "RELOAD", "Reload", (-380,30), 84, active=False),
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
# The armed crew waits behind the line of low covers on the near side of an arena, facing its middle.
ARMED_ARENA = "City/Arena 2"
def armed(name, template, x, z): return {"name":name, "template":template, "position":[x,0,z], "rotation":[0,0,0]}
enemies["children"].append({"name":"Armed Crew", "active":False, "components":[{"type":"PlaceAt","Anchor":ARMED_ARENA}],
  "children":[armed("Gunman 1","armed_enemy",-2,-7.5), armed("Gunman 2","armed_enemy",0.5,-7.5),
              armed("Gunman 3","armed_enemy",2.5,-7.5), armed("Rusher 1","armed_rusher",-5,-8)]})
# Where scripted play stands the hero against the crew: open ground in front of them, behind a tall
# cover that faces them, and beside their covers.
def mark(name, offset, yaw): return {"name":name, "components":[{"type":"PlaceAt","Anchor":ARMED_ARENA,"Offset":list(offset),"Yaw":yaw}]}
marks = {"name":"Marks","children":[mark("Gunfight Front",(3,0,9),180), mark("Gunfight Cover",(-9.5,0,-11.25),0),
                                    mark("Gunfight Flank",(7,0,-6.6),-90)]}
def checkpoint(name, anchor, offset=(0,0,0), disable=True):
    return {"name":name, "active":False, "layer":"Trigger", "components":[
        {"type":"PlaceAt","Anchor":anchor,"Offset":list(offset)},
        {"type":"BoxCollider","IsTrigger":True,"Center":[0,1.5,0],"Size":[4,3,4]},
        {"type":"CheckPoint","DisableOnApproach":disable},
        {"type":"ShapeRenderer","Shape":3,"Size":[3.6,0.08,3.6],"Center":[0,0.05,0],
         "Color":[0.3,0.8,1.0,1],"Emission":0.9}],
      "children":[{"name":"Beam","components":[{"type":"ShapeRenderer","Shape":3,"Size":[0.35,6,0.35],
         "Center":[0,3,0],"Color":[0.3,0.8,1.0,1],"Emission":1.0}]}]}
# Checkpoints stand at least 10 m from every spawn point (the level checks it at load): the two at an
# arena's start are set 12 m in from it, towards the arena's middle.
checkpoints = {"name":"Checkpoints","children":[
  checkpoint("Market Square", "City/Arena 0", (0,0,-2)),
  checkpoint("Rooftop Lookout", "City/Rooftop 0", (0,0,0)),
  checkpoint("Crossing", "City/Arena 2/Start", (0,0,12)),
  checkpoint("Yard Gate", "City/Arena 1/Start", (0,0,12)),
]}
# Cut-scenes: each an inactive object placed at an arena, with its own camera (drawn over the play
# camera by its depth) and its shot markers, all switched on by the scene itself.
def cam_rig(pos):
    return {"name":"Camera", "active":False, "position":list(pos), "components":[
        {"type":"Camera","FieldOfView":55,"Depth":1}, {"type":"SmoothFollow"}]}
def shot(i, pos, yaw): return {"name":"Shot %d"%i, "active":False, "position":list(pos), "rotation":[0,yaw,0]}
def intro_call(path, method): return {"target":"Cutscenes/"+path, "component":"LevelIntro", "method":method}
def line(sender, message, calls=()): return {"Sender":sender, "Message":message, "onNext":list(calls)}
def cutscene(name, anchor, shots, fields):
    kids=[cam_rig((0,6,-8))]+[shot(i,p,y) for i,(p,y) in enumerate(shots)]
    intro={"type":"LevelIntro","Cam":"Cutscenes/%s/Camera"%name,
           "CamDummies":[{"CamDummy":"Cutscenes/%s/Shot %d"%(name,i)} for i in range(len(shots))]}
    intro.update(fields)
    return {"name":name, "active":False, "components":[{"type":"PlaceAt","Anchor":anchor}, intro], "children":kids}
ci = "Crossing Intro"
cutscenes = {"name":"Cutscenes","children":[
  cutscene(ci, "City/Arena 2", [((0,1,2),0), ((3,1,3),240), ((-3,1,3),120)], {
    "DialogueType":1, "conversation":{"Name":"Crossing briefing","Dialogues":[
      line("DISPATCH", "A gang is gathering at the crossing. Four of them, and they are not here to sightsee.",
           [intro_call(ci,"SwitchDummy")]),
      line("HERO", "I see them. Where are they headed?", [intro_call(ci,"SwitchDummy")]),
      line("DISPATCH", "Right through the crossing, at rush hour. Get there before they do."),
      line("HERO", "On my way.", [intro_call(ci,"EndIt")])]},
    "OnEnd":gm("ShowMissionStatment")}),
  cutscene("Crossing Ending", "City/Arena 2", [((0,1,3),180)], {
    "DialogueType":0, "dialogue":line("DISPATCH", "That was the last of them. The crossing is clear again.",
                                      [intro_call("Crossing Ending","EndIt")]),
    "OnEnd":[dict(gm("OnSucessAfter")[0], arg=3)]}),
  cutscene("Boss Ending", "City/Arena 0", [((0,1,-4),0)], {
    "DontUseDialogue":True, "EndTheSceneIn":3, "OnEnd":[dict(gm("OnSucessAfter")[0], arg=3)]}),
]}
def obj(o, deactivate=True): return {"DeActivateAfterCompletion":deactivate, "AssociatedObject":o}
def kill(group, count): return {"ObjectiveType":0, "AssociatedObjects":[obj("Enemies/"+group)] + [obj(None,False)]*(count-1)}
def secure(cp): return {"ObjectiveType":2, "AssociatedObjects":[obj("Checkpoints/"+cp)]}
missions = [
  {"Name":"Market", "Statment":"Thugs are shaking down the market square. Get to the square, then take all three of them down.",
   "Objectives":[dict(secure("Market Square"), AssociatedObjects=[obj("Checkpoints/Market Square"), obj("Bystanders",False)]),
                 kill("Market Gang",3)]},
  {"Name":"Lookout", "Statment":"Climb to the rooftop lookout to spot the crew, then beat the three of them in the yard.",
   "Objectives":[secure("Rooftop Lookout"), kill("Yard Crew",3)]},
  {"Name":"Crossing", "Statment":"Get to the crossing before the gang does, then stop all four of them.",
   "Objectives":[dict(secure("Crossing"), Intro="Cutscenes/"+ci), dict(kill("Crossing Gang",4), Ending="Cutscenes/Crossing Ending")]},
  {"Name":"Two Yards", "Statment":"Two crews at once: clear the yard, reach its gate, then clear the market.",
   "Objectives":[kill("Yard Crew",3), secure("Yard Gate"), kill("Market Gang",3)]},
  {"Name":"Boss", "Statment":"The boss and his crew hold the market. Five fighters. End it.",
   "Objectives":[dict(kill("Boss Crew",5), Ending="Cutscenes/Boss Ending")]},
  {"Name":"Gunfight", "Statment":"An armed crew has dug in behind the covers of the crossing. They shoot back. Take all four of them down.",
   "Objectives":[kill("Armed Crew",4)]},
]
level = {"name":"Level","components":[
  {"type":"GameManager","Sucesspanel":"UI/Success","Failedpanel":"UI/Fail","Pausedpanel":"UI/Pause",
   "Missionpanel":"UI/Mission","InGameUI":"UI/InGame","Controls":"Controls",
   "OnSucessClip":"success","OnFailClip":"fail","BtnClip":"button_click",
   "Statment":"UI/Mission/Card/Statement","Coins":"UI/Success/Card/Coins","OneSceneGame":True,"Level":0,
   "Player":"Hero","Camera":"Main Camera",
   "SpawnPositions":["City/Arena 0/Start","City/Arena 1/Start","City/Arena 2/Start"]},
  {"type":"ObjectivesHandler","AllMissions":missions},
  {"type":"StarsManager","Stars":["UI/InGame/Wanted/Star %d"%(i+1) for i in range(STARS)],
   "DelayStarsGoAway":5,"AllStarsGoAwayTime":50},
  {"type":"AudioSource"}]}
# Police kinds: one more than the stars, since a row with as many full stars as kinds sends nobody.
police_kinds = [{"PoliceAI":"template:"+t,"StarValue":cap} for t,cap in
  [("police_officer",2),("police_officer",3),("police_swat",4),("police_swat",5),("police_swat",6),("police_swat",6)]]
spawner = {"name":"Police Spawner","components":[
  {"type":"CreatePoliceAI","polices":police_kinds,"InstantiateTime":1,"HumanInstantiateRange":60,"HeroClearance":25},
  {"type":"AudioSource","Clip":"siren","Loop":True,"Volume":0.35}]}
# The high hero camera: a fixed diagonal view from above that the joystick's forward follows.
camera = {"name":"Main Camera","position":[0,12,-12],"rotation":[35,0,0],"components":[{"type":"Camera","FieldOfView":45},{"type":"MobileCamera","Target":"Hero"}]}
controls_of = lambda *names: ["Controls/"+n for n in names]
hero = {"name":"Hero","template":"hero","children":[spawner],"components":[
  {"type":"ThirdPersonController","Camera":"Main Camera"},
  {"type":"Actions","DisableOnGrabButtons":controls_of("Punch","Kick","Jump","Swing","Web","Ball"),
   "ActiveOnCrawlButtons":controls_of("Drop"),
   "DisableOnSwingButtons":controls_of("Punch","Kick","Jump","Grab","Web","Ball")}]}
# Always active: hiding the box must not switch the manager off. The box's click sound plays here.
dialogue = {"name":"Dialogue Manager", "components":[{"type":"DialogueManager","WholeDialogue":"UI/Dialogue",
  "SenderTxt":"UI/Dialogue/Sender","MessageTxt":"UI/Dialogue/Message"}, {"type":"AudioSource","Clip":"button_click"}]}
# Pedestrians about the market square in the first mission, for scripted play (a timeline's "Kill").
bystanders = {"name":"Bystanders","active":False,"components":[{"type":"PlaceAt","Anchor":"City/Arena 0"}],
  "children":[{"name":"Bystander %d"%(i+1),"template":"pedestrian","position":[x,0,z],"rotation":[0,0,0]}
              for i,(x,z) in enumerate([(-9,8),(9,8),(-9,-9),(9,-9)])] + [{"name":"Watch","position":[0,0,10]}]}
population = {"name":"Population", "components":[{"type":"PopulationController",
  "PedestrianTemplates":["template:pedestrian"], "VehicleTemplates":["template:car"],
  # About one walker in seven fights back once struck; two police units in five fight hand to hand.
  "PedestrianFighterTemplates":["template:ped_fighter"], "PedestrianFighterShare":0.15,
  "PoliceFighterTemplates":["template:police_fighter"], "PoliceFighterShare":0.4,
  "MaxPedestrians":40, "MaxVehicles":12, "MaxPolice":4, "Player":"Hero", "Camera":"Main Camera"}]}
scene = {"comment":"The city level: every level is a mission of this one scene (OneSceneGame). The city is generated; enemies and checkpoints sit at its named anchors.",
  "generators":[{"type":"City","name":"City","blocksX":3,"blocksZ":3,"blockSize":44,"roadWidth":10,
                 "sidewalkWidth":3,"minHeight":9,"maxHeight":34,"arenas":3,"seed":7}],
  "objects":[level, camera, hero, dialogue, population, bystanders, enemies, checkpoints, marks, cutscenes, ui, controls]}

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
