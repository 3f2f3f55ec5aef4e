-- Schema of the profile database. Run at every open: every statement creates only what is
-- missing, so running it on an existing database changes nothing. Columns that later versions
-- added are also added by the migrations in code, for databases made before them.

CREATE TABLE IF NOT EXISTS hands (
    hand_id TEXT PRIMARY KEY,
    source TEXT,
    game_type TEXT,
    currency TEXT,
    small_blind REAL,
    big_blind REAL,
    native_currency TEXT,
    native_small_blind REAL,
    native_big_blind REAL,
    played_at TEXT,
    table_name TEXT,
    table_size INTEGER,
    button_seat INTEGER,
    total_pot REAL,
    rake REAL,
    board TEXT NOT NULL DEFAULT '[]',
    raw_text TEXT,
    session_type TEXT NOT NULL DEFAULT 'cash',
    tournament_id TEXT,
    buy_in REAL,
    fee REAL
);

CREATE TABLE IF NOT EXISTS hand_players (
    hand_id TEXT NOT NULL REFERENCES hands(hand_id),
    player_name TEXT NOT NULL,
    seat INTEGER,
    stack REAL,
    hole_cards TEXT NOT NULL DEFAULT '[]',
    winnings REAL NOT NULL DEFAULT 0.0,
    PRIMARY KEY (hand_id, player_name)
);

CREATE TABLE IF NOT EXISTS actions (
    hand_id TEXT NOT NULL REFERENCES hands(hand_id),
    street TEXT,
    player_name TEXT,
    action TEXT,
    amount REAL,
    sequence_no INTEGER
);

CREATE TABLE IF NOT EXISTS imported_files (
    file_path TEXT PRIMARY KEY,
    mtime REAL,
    size INTEGER
);

CREATE TABLE IF NOT EXISTS tournament_results (
    tournament_id TEXT PRIMARY KEY,
    finish_position INTEGER,
    field_size INTEGER,
    payout REAL,
    currency TEXT
);

CREATE TABLE IF NOT EXISTS study_completions (
    stat_id TEXT,
    position TEXT,
    completed_at TEXT DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE IF NOT EXISTS hand_player_stats (
    hand_id TEXT NOT NULL REFERENCES hands(hand_id),
    player_name TEXT NOT NULL,
    played_at TEXT,
    big_blind REAL,
    profit REAL,
    ev REAL,
    position TEXT,
    stakes_label TEXT,
    source TEXT,
    session_type TEXT NOT NULL DEFAULT 'cash',
    tournament_id TEXT,
    rake REAL,
    vpip_pfr_opp INTEGER DEFAULT 1,
    vpip INTEGER,
    pfr INTEGER,
    three_bet_opp INTEGER,
    three_bet INTEGER,
    faced_3bet_opp INTEGER,
    folded_to_3bet INTEGER,
    faced_3bet_as_raiser_opp INTEGER,
    folded_to_3bet_as_raiser INTEGER,
    four_bet_opp INTEGER,
    four_bet INTEGER,
    faced_4bet_opp INTEGER,
    folded_to_4bet INTEGER,
    squeeze_opp INTEGER,
    squeeze INTEGER,
    squeeze_def_opp INTEGER,
    raised_vs_squeeze INTEGER,
    folded_to_squeeze INTEGER,
    folded_vs_open INTEGER,
    limp_opp INTEGER,
    limp INTEGER,
    limp_call_opp INTEGER,
    limp_call INTEGER,
    saw_flop INTEGER,
    reached_showdown INTEGER,
    won_hand INTEGER,
    steal_opp INTEGER,
    steal_att INTEGER,
    steal_success INTEGER,
    blind_def_opp INTEGER,
    folded_to_steal INTEGER,
    flop_reached INTEGER,
    flop_cbet_opp INTEGER,
    flop_cbet INTEGER,
    flop_faced_cbet_opp INTEGER,
    flop_folded_to_cbet INTEGER,
    flop_xr_opp INTEGER,
    flop_xr INTEGER,
    flop_faced_xr_opp INTEGER,
    flop_folded_to_xr INTEGER,
    flop_donk_opp INTEGER,
    flop_donk INTEGER,
    flop_faced_donk_opp INTEGER,
    flop_folded_to_donk INTEGER,
    flop_face_bet_opp INTEGER,
    flop_folded_to_bet INTEGER,
    flop_face_2bet_opp INTEGER,
    flop_folded_to_2bet INTEGER,
    flop_face_3bet_opp INTEGER,
    flop_folded_to_3bet INTEGER,
    flop_float_opp INTEGER,
    flop_float_bet INTEGER,
    flop_faced_float_opp INTEGER,
    flop_folded_to_float INTEGER,
    flop_faced_cbet_bet REAL,
    flop_faced_cbet_pot_before REAL,
    flop_faced_xr_bet REAL,
    flop_faced_xr_pot_before REAL,
    flop_faced_float_bet REAL,
    flop_faced_float_pot_before REAL,
    flop_is_ip INTEGER,
    turn_reached INTEGER,
    turn_cbet_opp INTEGER,
    turn_cbet INTEGER,
    turn_faced_cbet_opp INTEGER,
    turn_folded_to_cbet INTEGER,
    turn_xr_opp INTEGER,
    turn_xr INTEGER,
    turn_faced_xr_opp INTEGER,
    turn_folded_to_xr INTEGER,
    turn_donk_opp INTEGER,
    turn_donk INTEGER,
    turn_faced_donk_opp INTEGER,
    turn_folded_to_donk INTEGER,
    turn_face_bet_opp INTEGER,
    turn_folded_to_bet INTEGER,
    turn_face_2bet_opp INTEGER,
    turn_folded_to_2bet INTEGER,
    turn_face_3bet_opp INTEGER,
    turn_folded_to_3bet INTEGER,
    turn_float_opp INTEGER,
    turn_float_bet INTEGER,
    turn_faced_float_opp INTEGER,
    turn_folded_to_float INTEGER,
    turn_faced_cbet_bet REAL,
    turn_faced_cbet_pot_before REAL,
    turn_faced_xr_bet REAL,
    turn_faced_xr_pot_before REAL,
    turn_faced_float_bet REAL,
    turn_faced_float_pot_before REAL,
    turn_is_ip INTEGER,
    river_reached INTEGER,
    river_cbet_opp INTEGER,
    river_cbet INTEGER,
    river_faced_cbet_opp INTEGER,
    river_folded_to_cbet INTEGER,
    river_xr_opp INTEGER,
    river_xr INTEGER,
    river_faced_xr_opp INTEGER,
    river_folded_to_xr INTEGER,
    river_donk_opp INTEGER,
    river_donk INTEGER,
    river_faced_donk_opp INTEGER,
    river_folded_to_donk INTEGER,
    river_face_bet_opp INTEGER,
    river_folded_to_bet INTEGER,
    river_face_2bet_opp INTEGER,
    river_folded_to_2bet INTEGER,
    river_face_3bet_opp INTEGER,
    river_folded_to_3bet INTEGER,
    river_float_opp INTEGER,
    river_float_bet INTEGER,
    river_faced_float_opp INTEGER,
    river_folded_to_float INTEGER,
    river_faced_cbet_bet REAL,
    river_faced_cbet_pot_before REAL,
    river_faced_xr_bet REAL,
    river_faced_xr_pot_before REAL,
    river_faced_float_bet REAL,
    river_faced_float_pot_before REAL,
    river_is_ip INTEGER,
    probe_turn_opp INTEGER,
    probe_turn INTEGER,
    faced_probe_turn_opp INTEGER,
    folded_to_probe_turn INTEGER,
    faced_probe_turn_bet REAL,
    faced_probe_turn_pot_before REAL,
    probe_river_opp INTEGER,
    probe_river INTEGER,
    faced_probe_river_opp INTEGER,
    folded_to_probe_river INTEGER,
    faced_probe_river_bet REAL,
    faced_probe_river_pot_before REAL,
    preflop_bet_raise INTEGER,
    preflop_call INTEGER,
    preflop_fold INTEGER,
    flop_bet_raise INTEGER,
    flop_call INTEGER,
    flop_fold INTEGER,
    turn_bet_raise INTEGER,
    turn_call INTEGER,
    turn_fold INTEGER,
    river_bet_raise INTEGER,
    river_call INTEGER,
    river_fold INTEGER,
    pot_type TEXT,
    pot_bb REAL,
    flop_players INTEGER,
    flop_suits TEXT,
    flop_paired INTEGER,
    flop_high TEXT,
    pf_role TEXT,
    hole_notation TEXT,
    flop_line TEXT,
    eff_bb REAL,
    flop_spr REAL,
    PRIMARY KEY (hand_id, player_name)
);

-- Rows keep the engine's own row id, which grows on insert: the import uses the highest id as
-- a watermark and the data version includes it.
CREATE TABLE IF NOT EXISTS decision_nodes (
    hand_id TEXT NOT NULL REFERENCES hands(hand_id),
    node_order INTEGER,
    player_name TEXT,
    played_at TEXT,
    stakes_label TEXT,
    source TEXT,
    session_type TEXT,
    big_blind REAL,
    street TEXT,
    position TEXT,
    action TEXT,
    pf_type TEXT,
    pf_raiser_pos TEXT,
    open_size_bb REAL,
    pot_type TEXT,
    pf_aggressor INTEGER,
    n_live INTEGER,
    is_ip INTEGER,
    facing TEXT,
    facing_frac REAL,
    size_frac REAL,
    raise_mult REAL,
    prev_bet_frac REAL,
    pot_bb REAL,
    spr REAL,
    street_line TEXT,
    prior_line TEXT,
    prev_aggressor TEXT,
    board_class TEXT,
    flop_suits TEXT,
    flop_connect TEXT,
    flop_high TEXT,
    new_card TEXT,
    strength TEXT,
    hole TEXT,
    all_in INTEGER,
    profit_bb REAL,
    showdown INTEGER
);

CREATE TABLE IF NOT EXISTS preflop_actors (
    hand_id TEXT NOT NULL REFERENCES hands(hand_id),
    player_name TEXT NOT NULL,
    position TEXT,
    action TEXT NOT NULL,
    PRIMARY KEY (hand_id, player_name, action)
);

CREATE TABLE IF NOT EXISTS preflop_matchup_lines (
    hand_id TEXT NOT NULL REFERENCES hands(hand_id),
    player_name TEXT NOT NULL,
    played_at TEXT,
    stakes_label TEXT,
    source TEXT,
    big_blind REAL,
    decision_type TEXT NOT NULL,
    hero_position TEXT,
    opponent_position TEXT,
    action TEXT,
    profit REAL,
    hole_card1 TEXT,
    hole_card2 TEXT,
    PRIMARY KEY (hand_id, player_name, decision_type)
);

CREATE TABLE IF NOT EXISTS population_exploit_lines (
    hand_id TEXT PRIMARY KEY REFERENCES hands(hand_id),
    player_name TEXT,
    played_at TEXT,
    stakes_label TEXT,
    source TEXT,
    big_blind REAL,
    position TEXT,
    role TEXT,
    line TEXT,
    size_bucket TEXT,
    s_ratio REAL,
    called INTEGER,
    held TEXT
);

-- One track per question and hero name: after a rename the new name starts afresh.
CREATE TABLE IF NOT EXISTS leak_tracks (
    key TEXT NOT NULL,
    hero TEXT,
    family TEXT,
    dim TEXT,
    cell_key TEXT,
    direction TEXT,
    street TEXT,
    scope_sql TEXT,
    base_sql TEXT,
    cell_sql TEXT,
    target_sql TEXT,
    measure TEXT,
    leak_json TEXT,
    status TEXT,
    status_since TEXT,
    first_found_at TEXT,
    level INTEGER,
    missed_runs INTEGER NOT NULL DEFAULT 0,
    cycle INTEGER NOT NULL DEFAULT 0,
    focus_started_at TEXT,
    baseline_from TEXT,
    baseline_to TEXT,
    baseline_k INTEGER,
    baseline_n INTEGER,
    stake_mix TEXT,
    target_source TEXT,
    target_value REAL,
    target_lo REAL,
    target_hi REAL,
    required_n INTEGER,
    engine_version TEXT,
    checkpoints_done INTEGER NOT NULL DEFAULT 0,
    last_verdict TEXT,
    resolved_at TEXT,
    resolved_at_n INTEGER,
    resolved_k INTEGER,
    monitor_done INTEGER NOT NULL DEFAULT 0,
    possible_return INTEGER NOT NULL DEFAULT 0,
    paused_from TEXT,
    resolved_acknowledged INTEGER NOT NULL DEFAULT 0,
    deliberate_at TEXT,
    deliberate_note TEXT,
    coverage TEXT,
    returned_at TEXT,
    PRIMARY KEY (key, hero)
);

CREATE TABLE IF NOT EXISTS leak_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT NOT NULL,
    cycle INTEGER,
    at TEXT,
    kind TEXT,
    status TEXT,
    verdict TEXT,
    k INTEGER,
    n INTEGER,
    rate REAL,
    at_played TEXT,
    detail TEXT,
    hero TEXT
);

CREATE TABLE IF NOT EXISTS training_sessions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    track_key TEXT,
    track_cycle INTEGER,
    started_at TEXT,
    planned_n INTEGER,
    chart_version TEXT,
    answered_n INTEGER NOT NULL DEFAULT 0,
    good_n INTEGER NOT NULL DEFAULT 0,
    close_n INTEGER NOT NULL DEFAULT 0,
    miss_n INTEGER NOT NULL DEFAULT 0,
    finished_at TEXT
);

CREATE TABLE IF NOT EXISTS training_answers (
    session_id INTEGER NOT NULL REFERENCES training_sessions(id),
    seq INTEGER NOT NULL,
    position TEXT,
    opener TEXT,
    open_bb REAL,
    stack_bb REAL,
    hole TEXT,
    kind TEXT,
    chosen TEXT,
    solver_fold REAL,
    solver_call REAL,
    solver_raise REAL,
    grade TEXT,
    answered_at TEXT,
    PRIMARY KEY (session_id, seq)
);

CREATE TABLE IF NOT EXISTS leak_engine_cache (
    signature TEXT PRIMARY KEY,
    version TEXT,
    result TEXT
);

CREATE TABLE IF NOT EXISTS derived_state (
    key TEXT PRIMARY KEY,
    value TEXT
);

-- Indexes the page queries and the engine feeders rely on.
CREATE INDEX IF NOT EXISTS idx_hands_played_at ON hands(played_at);
CREATE INDEX IF NOT EXISTS idx_hand_players_name ON hand_players(player_name);
CREATE INDEX IF NOT EXISTS idx_actions_hand ON actions(hand_id, sequence_no);
CREATE INDEX IF NOT EXISTS idx_stats_player_time ON hand_player_stats(player_name, played_at);
CREATE INDEX IF NOT EXISTS idx_stats_time ON hand_player_stats(played_at);
CREATE INDEX IF NOT EXISTS idx_nodes_hand ON decision_nodes(hand_id);
CREATE INDEX IF NOT EXISTS idx_nodes_player_street_time ON decision_nodes(player_name, street, played_at);
CREATE INDEX IF NOT EXISTS idx_matchup_player_time ON preflop_matchup_lines(player_name, played_at);
CREATE INDEX IF NOT EXISTS idx_exploit_time ON population_exploit_lines(played_at);
-- One spot's called lines newest first, for the hands behind a pool finding.
CREATE INDEX IF NOT EXISTS idx_exploit_spot ON population_exploit_lines(position, role, line, called, played_at);
CREATE INDEX IF NOT EXISTS idx_leak_events_key ON leak_events(key, id);
