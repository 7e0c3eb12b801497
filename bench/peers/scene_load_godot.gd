# The scene of bench/scene_load.cpp as a Godot 3 binary scene: SCENE_OBJECTS game objects (10,000
# by default) of three nodes each (a Spatial for the game object and its transform, a MeshInstance
# sharing one mesh, a plain Node for the third object), one in 100 of them roots, the others
# children of a seeded random root.
# Saved once as .scn, then timed: load (uncached) + instance + add_child, median of the rounds.
# Run: godot3-server --no-window -s scene_load_godot.gd
extends SceneTree

var GAME_OBJECTS = 10000
var ROOTS = 100
const ROUNDS = 7
const PATH = "user://scene_load_peer.scn"

func build():
	var scene = Spatial.new()
	scene.name = "Scene"
	var mesh = CubeMesh.new()
	var rng = RandomNumberGenerator.new()
	rng.seed = 2026
	var roots = []
	for i in range(GAME_OBJECTS):
		var go = Spatial.new()
		go.name = "Card%d" % i
		var filter = MeshInstance.new()
		filter.name = "MeshFilter"
		filter.mesh = mesh
		var third = Node.new()
		third.name = "Component"
		go.add_child(filter)
		go.add_child(third)
		if i < ROOTS:
			scene.add_child(go)
			roots.append(go)
		else:
			roots[rng.randi() % roots.size()].add_child(go)
	return scene

func own(node, owner):
	for child in node.get_children():
		child.owner = owner
		own(child, owner)

func _init():
	if OS.get_environment("SCENE_OBJECTS") != "":
		GAME_OBJECTS = int(OS.get_environment("SCENE_OBJECTS"))
		ROOTS = max(1, GAME_OBJECTS / 100)
	var scene = build()
	own(scene, scene)
	var packed = PackedScene.new()
	if packed.pack(scene) != OK or ResourceSaver.save(PATH, packed) != OK:
		print("peer_error=could not save the scene")
		quit(1)
		return
	scene.free()
	var times = []
	var parts = [[], [], []]
	for r in range(ROUNDS):
		var start = OS.get_ticks_usec()
		var loaded = ResourceLoader.load(PATH, "", true)
		var read = OS.get_ticks_usec()
		var instance = loaded.instance()
		var made = OS.get_ticks_usec()
		get_root().add_child(instance)
		var done = OS.get_ticks_usec()
		times.append((done - start) / 1000.0)
		parts[0].append((read - start) / 1000.0)
		parts[1].append((made - read) / 1000.0)
		parts[2].append((done - made) / 1000.0)
		get_root().remove_child(instance)
		instance.free()
	times.sort()
	for p in parts:
		p.sort()
	print("peer_nodes=%d" % (GAME_OBJECTS * 3))
	print("peer_parts_ms=load %f, instance %f, add_child %f" % [parts[0][ROUNDS / 2], parts[1][ROUNDS / 2], parts[2][ROUNDS / 2]])
	print("peer_ms=%f" % times[ROUNDS / 2])
	quit(0)
