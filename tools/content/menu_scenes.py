# Writes content/scenes/loading.json (build index 0) and content/scenes/main_menu.json (build
# index 1, "Main Menu"): run from the repository root with python3.
import json, os, random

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
def img(colour, shape="rounded", outline=0, fill=None):
    d={"type":"Image","Colour":list(colour),"Shape":shape}
    if outline: d["Outline"]=outline
    if fill is not None: d.update({"Fill":1,"FillAmount":fill})
    return d
def text(value, size=28, colour=(1,1,1,1), align=1, bold=False):
    return {"type":"Text","Value":value,"FontSize":size,"Colour":list(colour),"Align":align,"Bold":bold}
full = lambda: rect((0,0),(1,1),size=(0,0))
def lighter(c, d=0.12): return [round(min(1,v+d),2) for v in c[:3]]+[1]
def button(name, label, calls, pos, size=(300,66), colour=(0.12,0.14,0.2,0.95), font=28, extra=()):
    return node(name, rect(pos=pos,size=size),
        [img(colour), {"type":"Button","OnClick":calls,"Normal":list(colour),"Highlighted":lighter(colour),
          "Pressed":[0.95,0.75,0.2,1]}]+list(extra),
        [node("Label", rect((0,0),(1,1),size=(0,0)), [text(label, font, bold=True)])])
def shortcut(b, inp):
    b["components"].append({"type":"ButtonShortcut","InputButton":inp})
    return b
def menu(method): return [{"target":"Canvas","component":"MainMenu","method":method}]
def show(path, on=True): return {"target":path,"component":"Object","method":"SetActive","arg":on}

red=[0.86,0.2,0.22,1]; gold=[1.0,0.78,0.2,1]; blue=[0.3,0.65,1.0,1]; grey=[0.72,0.75,0.84,1]
primary=(0.78,0.16,0.2,0.97)

def skyline(seed, far, near):
    """Night sky, two rows of towers with lit windows, a street glow: drawn from rectangles."""
    rnd=random.Random(seed); kids=[]
    top=(0.02,0.03,0.09); mid=(0.1,0.08,0.22); low=(0.38,0.16,0.27); n=16
    kids.append(node("Night", full(), [img([0.02,0.02,0.05,1],"rect")]))
    for i in range(n):  # a dusk gradient in thin bands, darkest at the top
        t=i/(n-1)
        a,b,u=(top,mid,t*2) if t<0.5 else (mid,low,(t-0.5)*2)
        c=[round(a[k]+(b[k]-a[k])*u,3) for k in range(3)]
        hi=1-i/n; lo=1-(i+1)/n
        kids.append(node("Sky %d"%i, rect((0,0.15+lo*0.85),(1,0.15+hi*0.85),size=(0,1)), [img(c+[1],"rect")]))
    kids.append(node("Moon", rect((0.82,0.8),pos=(0,0),size=(90,90)), [img([0.96,0.93,0.82,0.9],"circle")]))
    for i in range(24):
        kids.append(node("Star %d"%i, rect((rnd.random(),0.55+rnd.random()*0.45),size=(3,3)), [img([1,1,1,0.35+rnd.random()*0.5],"rect")]))
    for row,(colour,hmin,hmax,wmin,wmax,lit) in enumerate([(far,120,330,70,130,0.03),(near,70,250,90,170,0.09)]):
        x=-20
        while x<1300:
            w=rnd.randint(wmin,wmax); h=rnd.randint(hmin,hmax)
            wins=[]
            for wy in range(24, h-16, 30):
                for wx in range(14, w-12, 24):
                    if rnd.random()<lit:
                        wins.append(node("Window", rect((0,0),pos=(wx+4,wy+5),size=(8,10)), [img([1.0,0.82,0.45,0.55+rnd.random()*0.35],"rect")]))
            kids.append(node("Tower %d %d"%(row,x), rect((0,0),pos=(x+w/2,h/2+(60 if row==0 else 0)),size=(w,h)), [img(colour,"rect")], wins))
            x+=w+rnd.randint(-10,2)
    kids.append(node("Street", rect((0,0),(1,0),pos=(0,30),size=(0,60)), [img([0.02,0.02,0.04,1],"rect")]))
    kids.append(node("Street Glow", rect((0,0),(1,0),pos=(0,62),size=(0,4)), [img([1.0,0.55,0.2,0.55],"rect")]))
    kids.append(node("Vignette", full(), [img([0,0,0,0.18],"rect")]))
    return kids

def title(pos, size=120):
    return node("Title", rect((0.5,1),pos=pos,size=(900,150)), [], [
        node("Shadow", rect((0,0),(1,1),pos=(5,-5),size=(0,0)), [text("TETHER", size, (0.35,0.02,0.06,0.9), bold=True)]),
        node("Word", rect((0,0),(1,1),size=(0,0)), [text("TETHER", size, red, bold=True)]),
        node("Strap", rect((0.5,0),pos=(0,-12),size=(900,40)), [text("GUARDIAN OF THE CITY", 26, grey, bold=True)])])

# --- The first scene: loading screen, remote settings and advert manager -------------------
loading_canvas = node("Canvas", full(), [{"type":"Canvas","SortOrder":0}], [
  node("Loading", full(), [], skyline(3, [0.07,0.06,0.14,1], [0.03,0.03,0.07,1]) + [
    title((0,-170)),
    node("Bar", rect((0.5,0),pos=(0,140),size=(640,26)), [img([0.05,0.05,0.09,0.9])], [
      node("Fill", rect((0,0),(1,1),size=(-8,-8)), [img(red, "rounded", fill=0)]),
      node("Frame", rect((0,0),(1,1),size=(0,0)), [img([1,1,1,0.35],"rounded",outline=2)])]),
    node("Caption", rect((0.5,0),pos=(0,185),size=(640,40)), [text("LOADING", 24, grey, bold=True)]),
    node("Tip", rect((0.5,0),pos=(0,100),size=(900,30)), [text("Tip: swing between towers to cross the city fast.", 20, [0.6,0.62,0.7,1])]),
  ])])
# The gun shop's panel, the first scene's remote settings and advert manager, and the main menu's
# advert trigger, placed as they are.
FRAGMENTS = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "menu_fragments.json")))

loading = {"comment":"The first scene (build index 0): the loading screen fills while the remote settings are fetched and the advert manager starts; it then loads the main menu. Written by tools/content/menu_scenes.py.",
  "objects":[
    {"name":"Loader","components":[{"type":"Loader","Fill":"Canvas/Loading/Bar/Fill","LoadHalfInSec":1}]},
    FRAGMENTS["remote_manager"], FRAGMENTS["ads_manager"],
    loading_canvas]}

# --- The main menu scene -------------------------------------------------------------------
def card(title_, accent, children, size=(620,420)):
    return node("Card", rect(size=size), [img([0.07,0.08,0.12,0.96])],
        [node("Accent", rect((0,1),(1,1),pos=(0,-5),size=(0,10)), [img(accent,"rect")]),
         node("Title", rect((0,1),(1,1),pos=(0,-58),size=(-40,60)), [text(title_, 40, accent, bold=True)])]+children)
def backdrop(a=0.72): return node("Backdrop", full(), [img([0.01,0.01,0.03,a],"rect")])

def coin_counter():
    return node("Coins", rect((1,1),pos=(-150,-50),size=(220,56)), [img([0.05,0.05,0.09,0.8])], [
        node("Coin", rect((0,0.5),pos=(32,0),size=(34,34)), [img(gold,"circle")]),
        node("Mark", rect((0,0.5),pos=(32,0),size=(16,16)), [img([0.75,0.55,0.1,1],"star")]),
        node("Amount", rect((0,0),(1,1),pos=(18,0),size=(-60,0)), [text("", 28, gold, 1, True)])])

main_panel = node("Main", full(), [], [
  title((0,-140)),
  shortcut(button("Play", "PLAY", menu("OnClickPlayBtn"), (0,40), size=(360,84), colour=primary, font=40), "Submit"),
  button("Shop", "SHOP", [show("Canvas/Main",False), show("Canvas/Shop")], (-95,-60), size=(170,60)),
  button("Settings", "SETTINGS", [show("Canvas/Main",False), show("Canvas/Settings")], (95,-60), size=(170,60)),
  button("Rate", "RATE", menu("OnClickRateBtn"), (-95,-132), size=(170,56), colour=(0.1,0.11,0.16,0.9), font=22),
  button("More Games", "MORE GAMES", menu("OnClickMoreGamesBtn"), (95,-132), size=(170,56), colour=(0.1,0.11,0.16,0.9), font=22),
  shortcut(button("Exit", "EXIT", menu("OnClickExitBtn"), (0,-210), size=(200,52), colour=(0.1,0.11,0.16,0.9), font=22), "Pause"),
  node("Version", rect((0,0),pos=(110,24),size=(200,30)), [text("v1.0", 18, [0.55,0.57,0.65,1], 0)]),
])
exit_panel = node("Exit", full(), [], [backdrop(), card("QUIT GAME?", red, [
  node("Question", rect(pos=(0,30),size=(520,60)), [text("The city will wait for its guardian.", 26, grey)]),
  button("Yes", "QUIT", menu("OnClickExitYesBtn"), (-140,-110), size=(240,64)),
  shortcut(button("No", "STAY", menu("OnClickExitNoBtn"), (140,-110), size=(240,64), colour=primary), "Pause")],
  size=(620,360))], active=False)
shop_panel = dict(FRAGMENTS["shop_panel"], active=False)
def settings_rows(path, text_, button_, node_, rect_):
    """The settings card's rows; shared in shape with the city level's pause settings."""
    def call(m): return [{"target":path,"component":"SettingsPanel","method":m}]
    def row(name, label, y, controls):
        return node_(name, rect_(pos=(0,y),size=(640,60)), [], [
            node_("Name", rect_((0,0.5),pos=(150,0),size=(260,50)), [text_(label, 26, (0.8,0.82,0.9,1), 0, True)])]+controls)
    def stepper(down, up):
        return [button_("Down", "-", call(down), (100,0), size=(60,52), font=32),
                node_("Value", rect_(pos=(190,0),size=(110,50)), [text_("", 28, bold=True)]),
                button_("Up", "+", call(up), (280,0), size=(60,52), font=32)]
    return [row("Master", "MASTER VOLUME", 95, stepper("MasterDown","MasterUp")),
            row("Effects", "EFFECTS VOLUME", 25, stepper("EffectsDown","EffectsUp")),
            row("Quality", "GRAPHICS", -45, [button_("Value", "", call("NextQuality"), (190,0), size=(240,52), font=24)]),
            row("Controls", "ON-SCREEN CONTROLS", -115, [button_("Value", "", call("ToggleControls"), (190,0), size=(240,52), font=24)])]
def settings_component(path):
    card=path+"/Card/"
    return {"type":"SettingsPanel","MasterText":card+"Master/Value","EffectsText":card+"Effects/Value",
            "QualityText":card+"Quality/Value/Label","ControlsText":card+"Controls/Value/Label"}
settings_panel = node("Settings", full(), [settings_component("Canvas/Settings")], [backdrop(0.55), card("SETTINGS", blue,
  settings_rows("Canvas/Settings", text, button, node, rect) + [
  shortcut(button("Back", "BACK", [show("Canvas/Settings",False), show("Canvas/Main")], (0,-195), size=(240,58)), "Pause")],
  size=(760,500))], active=False)
loading_panel = node("Loading", full(), [], [backdrop(0.85),
  node("Caption", rect(pos=(0,0),size=(600,60)), [text("LOADING...", 44, red, bold=True)]),
  node("Hint", rect(pos=(0,-60),size=(800,40)), [text("Suit up. The streets are restless tonight.", 24, grey)])], active=False)

LEVELS = 5  # one per mission of the city level
def level_button(i):
    x = (i - (LEVELS-1)/2) * 128
    path = "Levels/Level Selection/Card/Level %02d" % i
    return node("Level %02d" % i, rect(pos=(x,40),size=(108,108)),
        [img([0.16,0.18,0.26,0.97]),
         {"type":"Button","Normal":[0.16,0.18,0.26,0.97],"Highlighted":[0.26,0.29,0.4,1],"Pressed":[0.95,0.75,0.2,1],
          "Disabled":[0.09,0.09,0.13,0.9]},
         {"type":"Animator","Controller":"level_button"},
         {"type":"HighlightOutline","Outline":path+"/Outline"}],
        [node("Label", rect((0,0),(1,1),size=(0,0)), [text("", 44, bold=True)]),
         node("Lock", rect(size=(44,52)), [img([0.55,0.57,0.65,1],"lock")], active=False),
         node("Outline", rect((0,0),(1,1),size=(10,10)), [img(gold,"rounded",outline=4)], active=False)])
levels_panel = node("Level Selection", full(),
  [{"type":"LevelSelection","LevelObjs":["Levels/Level Selection/Card/Level %02d" % i for i in range(LEVELS)]}],
  [backdrop(0.45), card("SELECT LEVEL", blue,
    [level_button(i) for i in range(LEVELS)] + [
     node("Hint", rect(pos=(0,-50),size=(640,34)), [text("Win a level to open the next.", 22, grey)]),
     shortcut(button("Play", "PLAY", menu("LoadScene"), (110,-130), size=(240,68), colour=primary, font=32), "Submit"),
     shortcut(button("Back", "BACK", menu("OnClickBackButton"), (-150,-130), size=(160,60)), "Pause")],
    size=(760,400))], active=False)

menu_canvas = node("Canvas", full(), [{"type":"Canvas","SortOrder":1},
  {"type":"MainMenu","MainMenuPanel":"Canvas/Main","ExitPanel":"Canvas/Exit","LevelSelectionPanel":"Levels/Level Selection",
   "ShopPanel":"Canvas/Shop","Loading":"Canvas/Loading","LoadNextSceneOnPlay":False,"SceneName":"City"}],
  [main_panel, exit_panel, shop_panel, settings_panel, loading_panel])
main_menu = {"comment":"The main menu (build index 1): the menu's own hierarchy under Canvas, the level selection outside it (play hides the whole menu). Written by tools/content/menu_scenes.py.",
  "objects":[
    FRAGMENTS["main_menu_ads"],
    node("Backdrop", full(), [{"type":"Canvas","SortOrder":0}], [node("City", full(), [], skyline(11, [0.08,0.07,0.16,1], [0.035,0.035,0.08,1]))]),
    menu_canvas,
    node("Levels", full(), [{"type":"Canvas","SortOrder":2}], [levels_panel])]}

def dump(o, ind=0):
    s=json.dumps(o)
    if len(s) + ind <= 110: return s
    pad=" "*(ind+1)
    if isinstance(o, dict):
        return "{\n"+",\n".join(pad+json.dumps(k)+": "+dump(v, ind+1) for k,v in o.items())+"\n"+" "*ind+"}"
    if isinstance(o, list):
        return "[\n"+",\n".join(pad+dump(v, ind+1) for v in o)+"\n"+" "*ind+"]"
    return s
if __name__ == "__main__":
    open("content/scenes/loading.json","w").write(dump(loading)+"\n")
    open("content/scenes/main_menu.json","w").write(dump(main_menu)+"\n")
