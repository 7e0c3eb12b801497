#!/usr/bin/python3
# Writes the light-probe tessellation the lighting tests walk: a Delaunay tetrahedralisation of a
# fixed, jittered point set (python3-scipy), each inner cell's barycentric matrix, and one outer
# cell per hull face whose rays push the face radially away from the points' centroid (so the
# outer cells tile the space outside the hull). Run it from the tree's root after changing the
# points; its output is committed:
#   /usr/bin/python3 Tests/Fixtures/Lighting/make_light_probes.py > Tests/Runtime/Lighting/LightProbeFixture.inc
import numpy as np
from scipy.spatial import Delaunay

rng = np.random.default_rng(118)
corners = np.array([[x, y, z] for x in (-2.0, 2.0) for y in (0.0, 3.0) for z in (-1.5, 1.5)])
inner = rng.uniform([-1.6, 0.4, -1.1], [1.6, 2.6, 1.1], size=(10, 3))
points = np.round(np.vstack([corners, inner]), 3)
tri = Delaunay(points)
centroid = points.mean(axis=0)

cells = []  # (indices[4], neighbours[4], matrix[9] by columns, constants[3])
inner_count = len(tri.simplices)
faces = []  # (inner cell, corner opposite, face vertices)
for i, simplex in enumerate(tri.simplices):
    for k in range(4):
        if tri.neighbors[i][k] == -1:
            faces.append((i, k, [int(v) for j, v in enumerate(simplex) if j != k]))

face_of = {}
for f, (i, k, verts) in enumerate(faces):
    q0, q1, q2 = (points[v] for v in verts)
    # (q2 - q0) x (q1 - q0) points out of the hull.
    if np.dot(np.cross(q2 - q0, q1 - q0), q0 - points[tri.simplices[i][k]]) < 0:
        verts[1], verts[2] = verts[2], verts[1]
    face_of[(i, k)] = inner_count + f

edge_faces = {}
for f, (_, _, verts) in enumerate(faces):
    for a in range(3):
        edge = tuple(sorted((verts[(a + 1) % 3], verts[(a + 2) % 3])))
        edge_faces.setdefault(edge, []).append(f)

rays = np.zeros_like(points)
for _, _, verts in faces:
    for v in verts:
        rays[v] = points[v] - centroid

for i, simplex in enumerate(tri.simplices):
    c3 = points[simplex[3]]
    basis = np.column_stack([points[simplex[j]] - c3 for j in range(3)])
    inverse = np.linalg.inv(basis)  # row k . (P - c3) = weight k
    neighbours = [int(tri.neighbors[i][k]) if tri.neighbors[i][k] != -1 else face_of[(i, k)] for k in range(4)]
    cells.append(([int(v) for v in simplex], neighbours, inverse.T.flatten().tolist(), [0.0, 0.0, 0.0]))

for f, (i, k, verts) in enumerate(faces):
    q0, q1, q2 = (points[v] for v in verts)
    r0, r1, r2 = (rays[v] for v in verts)
    e1, e2, d1, d2 = q1 - q0, q2 - q0, r1 - r0, r2 - r0
    n0 = np.cross(e1, e2)
    n1 = np.cross(e1, d2) + np.cross(d1, e2)
    n2 = np.cross(d1, d2)
    lead = -np.dot(r0, n2)
    # The plane through the moved face holds P when t^3 + a t^2 + b t + c = 0.
    rows = [n2 / lead, n1 / lead, n0 / lead]
    constants = [(-np.dot(q0, n2) - np.dot(r0, n1)) / lead, (-np.dot(q0, n1) - np.dot(r0, n0)) / lead,
                 -np.dot(q0, n0) / lead]
    neighbours = []
    for a in range(3):
        edge = tuple(sorted((verts[(a + 1) % 3], verts[(a + 2) % 3])))
        other = [g for g in edge_faces[edge] if g != f]
        neighbours.append(inner_count + other[0])
    neighbours.append(i)
    cells.append((verts + [-1], neighbours, np.vstack(rows).T.flatten().tolist(), constants))

def f(x):
    return repr(float(np.float32(x))) + "f"

print("// Made by Tests/Fixtures/Lighting/make_light_probes.py; do not edit.")
print("// %d probes, %d inner cells, %d outer cells; centroid (%s, %s, %s)." % (len(points), inner_count, len(faces), *map(f, centroid)))
print("constexpr int kFixtureInnerCells = %d;" % inner_count)
print("constexpr float kFixtureCentroid[3] = {%s};" % ", ".join(map(f, centroid)))
print("const float kFixturePositions[][3] = {")
for p in points:
    print("    {%s}," % ", ".join(map(f, p)))
print("};")
print("const float kFixtureHullRays[][3] = {")
for r in rays:
    print("    {%s}," % ", ".join(map(f, r)))
print("};")
print("const LightProbeTetrahedron kFixtureCells[] = {")
for indices, neighbours, matrix, constants in cells:
    print("    {{%s}, {%s}, {%s}, {%s}}," % (", ".join(map(str, indices)), ", ".join(map(str, neighbours)),
                                          ", ".join(map(f, matrix)), ", ".join(map(f, constants))))
print("};")
