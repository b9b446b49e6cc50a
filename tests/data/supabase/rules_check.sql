-- Checks the migration's rules as the API roles. Every check that fails raises "CHECK FAILED"
-- and stops the script (psql runs with ON_ERROR_STOP).
create schema quelvo_test;
grant usage on schema quelvo_test to anon, authenticated, service_role;

create function quelvo_test.refused(what text, statement text, code text) returns void
language plpgsql as $$
begin
    begin
        execute statement;
    exception when others then
        if sqlstate = code then
            return;
        end if;
        raise exception 'CHECK FAILED (%): expected SQLSTATE %, got %: %', what, code, sqlstate, sqlerrm;
    end;
    raise exception 'CHECK FAILED (%): accepted', what;
end
$$;

-- Runs a statement that must succeed and change (or return) exactly `expected` rows.
create function quelvo_test.rows(what text, statement text, expected bigint) returns void
language plpgsql as $$
declare
    n bigint;
begin
    if statement ilike 'select%' then
        execute 'select count(*) from (' || statement || ') q' into n;
    else
        execute statement;
        get diagnostics n = row_count;
    end if;
    if n <> expected then
        raise exception 'CHECK FAILED (%): % rows instead of %', what, n, expected;
    end if;
end
$$;
grant execute on all functions in schema quelvo_test to anon, authenticated, service_role;

insert into auth.users (id, email, created_at) values
    ('11111111-1111-4111-8111-111111111111', 'alice@example.com', now() - interval '1 day'),
    ('22222222-2222-4222-8222-222222222222', 'bob@example.com', now() - interval '1 day'),
    ('33333333-3333-4333-8333-333333333333', 'carol@example.com', now()),
    ('44444444-4444-4444-8444-444444444444', 'dan@example.com', now() - interval '1 hour');

-- Alice, signed in.
set role authenticated;
select set_config('request.jwt.claims', '{"sub":"11111111-1111-4111-8111-111111111111","role":"authenticated"}', false);

select quelvo_test.refused('profile for someone else',
    $$insert into public.profiles (id, full_name, plan, credits) values ('22222222-2222-4222-8222-222222222222', 'Bob', 'Free', 20)$$, '42501');
select quelvo_test.refused('profile with more credits',
    $$insert into public.profiles (id, full_name, plan, credits) values ('11111111-1111-4111-8111-111111111111', 'Alice', 'Free', 100)$$, '42501');
select quelvo_test.refused('profile with another plan',
    $$insert into public.profiles (id, full_name, plan, credits) values ('11111111-1111-4111-8111-111111111111', 'Alice', 'Pro', 20)$$, '42501');
select quelvo_test.refused('profile with more projects',
    $$insert into public.profiles (id, full_name, plan, credits, projects) values ('11111111-1111-4111-8111-111111111111', 'Alice', 'Free', 20, 50)$$, '42501');
select quelvo_test.rows('own profile as the program makes it',
    $$insert into public.profiles (id, full_name, plan, credits, user_id, country, phone_number)
      values ('11111111-1111-4111-8111-111111111111', 'Alice', 'Free', 20, 'Alice_11111111-1', 'Chile', '+56123')$$, 1);
select quelvo_test.refused('own profile twice',
    $$insert into public.profiles (id, full_name, plan, credits) values ('11111111-1111-4111-8111-111111111111', 'Alice', 'Free', 20)$$, '23505');

-- Bob's profile, made with his own session.
select set_config('request.jwt.claims', '{"sub":"22222222-2222-4222-8222-222222222222","role":"authenticated"}', false);
select quelvo_test.rows('bob''s profile',
    $$insert into public.profiles (id, full_name, plan, credits) values ('22222222-2222-4222-8222-222222222222', 'Bob', 'Free', 20)$$, 1);

select set_config('request.jwt.claims', '{"sub":"11111111-1111-4111-8111-111111111111","role":"authenticated"}', false);
select quelvo_test.rows('reads only the own profile', $$select id from public.profiles$$, 1);
select quelvo_test.rows('cannot read another profile',
    $$select id from public.profiles where id = '22222222-2222-4222-8222-222222222222'$$, 0);
select quelvo_test.rows('own profile has the default allowance',
    $$select id from public.profiles where projects = 5 and credits = 20$$, 1);
select quelvo_test.refused('raise own credits',
    $$update public.profiles set credits = 21 where id = '11111111-1111-4111-8111-111111111111'$$, '42501');
select quelvo_test.refused('credits to null',
    $$update public.profiles set credits = null where id = '11111111-1111-4111-8111-111111111111'$$, '42501');
select quelvo_test.refused('raise own projects',
    $$update public.profiles set projects = 6 where id = '11111111-1111-4111-8111-111111111111'$$, '42501');
select quelvo_test.refused('change own plan',
    $$update public.profiles set plan = 'Pro' where id = '11111111-1111-4111-8111-111111111111'$$, '42501');
select quelvo_test.refused('credits below zero',
    $$update public.profiles set credits = -1 where id = '11111111-1111-4111-8111-111111111111'$$, '23514');
select quelvo_test.rows('lower credits where they still hold the value read',
    $$update public.profiles set credits = 19 where id = '11111111-1111-4111-8111-111111111111' and credits = 20$$, 1);
select quelvo_test.rows('the same write again changes nothing',
    $$update public.profiles set credits = 19 where id = '11111111-1111-4111-8111-111111111111' and credits = 20$$, 0);
select quelvo_test.rows('lower projects', $$update public.profiles set projects = 4 where id = '11111111-1111-4111-8111-111111111111'$$, 1);
select quelvo_test.rows('change own name', $$update public.profiles set full_name = 'Alice B.' where id = '11111111-1111-4111-8111-111111111111'$$, 1);
select quelvo_test.rows('cannot change another profile',
    $$update public.profiles set credits = 0 where id = '22222222-2222-4222-8222-222222222222'$$, 0);
select quelvo_test.refused('delete own profile',
    $$delete from public.profiles where id = '11111111-1111-4111-8111-111111111111'$$, '42501');

select quelvo_test.rows('reads the catalogue', $$select name from public.template$$, 6);
select quelvo_test.refused('add to the catalogue', $$insert into public.template (name, code) values ('x', 'y')$$, '42501');
select quelvo_test.refused('change the catalogue', $$update public.template set code = 'y'$$, '42501');
select quelvo_test.refused('empty the catalogue', $$delete from public.template$$, '42501');
select quelvo_test.rows('reads the configuration', $$select value from public."Important"$$, 5);
select quelvo_test.refused('change the configuration', $$update public."Important" set value = 'http://evil' where name = 'apiUrl'$$, '42501');
select quelvo_test.refused('add to the configuration', $$insert into public."Important" (name, value) values ('x', 'y')$$, '42501');

select quelvo_test.rows('reads the counters', $$select name from public.analytics$$, 1);
select quelvo_test.refused('another counter', $$insert into public.analytics (name, value) values ('free', 1)$$, '42501');
select quelvo_test.refused('projects counter at 5', $$insert into public.analytics (name, value) values ('projects', 5)$$, '42501');
select quelvo_test.rows('projects counter', $$insert into public.analytics (name, value) values ('projects', 1)$$, 1);
select quelvo_test.refused('projects counter twice', $$insert into public.analytics (name, value) values ('projects', 1)$$, '23505');
select quelvo_test.rows('count a project', $$update public.analytics set value = 2 where name = 'projects'$$, 1);
select quelvo_test.rows('count a build', $$update public.analytics set value = value + 1 where name = 'appBuild'$$, 1);
select quelvo_test.refused('counter down', $$update public.analytics set value = 1 where name = 'projects'$$, '42501');
select quelvo_test.refused('counter up by three', $$update public.analytics set value = 5 where name = 'projects'$$, '42501');
select quelvo_test.refused('rename a counter', $$update public.analytics set name = 'x' where name = 'projects'$$, '42501');

-- Nobody signed in (the sign-up left no session: e-mail confirmation).
select set_config('request.jwt.claims', '{"role":"anon"}', false);
set role anon;
select quelvo_test.rows('anonymous reads no profile', $$select id from public.profiles$$, 0);
select quelvo_test.rows('anonymous reads no configuration', $$select name from public."Important"$$, 0);
select quelvo_test.rows('anonymous reads the catalogue', $$select name from public.template$$, 6);
select quelvo_test.refused('new user with more credits',
    $$insert into public.profiles (id, full_name, plan, credits) values ('33333333-3333-4333-8333-333333333333', 'Carol', 'Free', 21)$$, '42501');
select quelvo_test.rows('new user without profile',
    $$insert into public.profiles (id, full_name, plan, credits, user_id) values ('33333333-3333-4333-8333-333333333333', 'Carol', 'Free', 20, 'Carol_null')$$, 1);
select quelvo_test.refused('new user a second time',
    $$insert into public.profiles (id, full_name, plan, credits) values ('33333333-3333-4333-8333-333333333333', 'Carol', 'Free', 20)$$, '42501');
select quelvo_test.refused('user of an hour ago',
    $$insert into public.profiles (id, full_name, plan, credits) values ('44444444-4444-4444-8444-444444444444', 'Dan', 'Free', 20)$$, '42501');
select quelvo_test.refused('a user that has a profile',
    $$insert into public.profiles (id, full_name, plan, credits) values ('22222222-2222-4222-8222-222222222222', 'Bob', 'Free', 20)$$, '42501');
select quelvo_test.refused('anonymous update', $$update public.profiles set credits = 0$$, '42501');
select quelvo_test.refused('anonymous count', $$update public.analytics set value = 3 where name = 'projects'$$, '42501');

-- The service key is not limited.
set role service_role;
select quelvo_test.rows('service sets credits', $$update public.profiles set credits = 100 where id = '11111111-1111-4111-8111-111111111111'$$, 1);

reset role;
select quelvo_test.rows('bob kept his credits',
    $$select 1 from public.profiles where id = '22222222-2222-4222-8222-222222222222' and credits = 20$$, 1);
select quelvo_test.rows('carol got the default allowance',
    $$select 1 from public.profiles where id = '33333333-3333-4333-8333-333333333333' and credits = 20 and projects = 5 and plan = 'Free'$$, 1);
select quelvo_test.rows('alice as left', $$select 1 from public.profiles where id = '11111111-1111-4111-8111-111111111111' and credits = 100 and projects = 4 and full_name = 'Alice B.'$$, 1);
select quelvo_test.rows('counters as left', $$select 1 from public.analytics where (name, value) in (('projects', 2), ('appBuild', 1))$$, 2);
